// Writing the diagram of the whole run into the file of --timeline.
#include "sim/console/timeline_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace console {

// The format comes from the path's extension, falling back to text when format_of gives nothing.
TimelineFile::TimelineFile(std::string path)
    : path_(std::move(path)),
      format_(timeline::format_of(path_).value_or(timeline::Format::text)),
      file_(0666, fileio::OutputFile::PartialFile::remove, false) {}

// Returns errno rather than false so the caller can print strerror of the failure.
int TimelineFile::open() { return file_.open(path_) ? 0 : errno; }

bool TimelineFile::write(const sim::Machine& machine, const sim::Recorder& recorder,
                         const std::string& title) {
  char* bytes = nullptr;
  std::size_t size = 0;
  // The whole diagram is built in memory first, so the file receives nothing until the text is
  // complete.
  std::FILE* text = ::open_memstream(&bytes, &size);
  if (text == nullptr) return false;
  timeline::write_diagram(text, format_, timeline::make_diagram(machine, recorder, 0), title);
  // bytes and size are final only after fclose.
  const bool made = std::fclose(text) == 0;
  const bool ok = made && file_.write(bytes, size) && file_.commit();
  // errno is saved before free and discard can change it, so the caller's strerror(errno) names
  // the step that failed.
  const int error = errno;
  std::free(bytes);
  if (!ok) file_.discard();
  errno = error;
  return ok;
}

}  // namespace console
