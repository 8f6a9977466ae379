// The file of --timeline: opened before the run, so a run is not wasted on a file that cannot
// be written, and filled with the diagram of the whole run when procsim ends.
#pragma once

#include <memory>
#include <string>

#include "fileio/output_file.hpp"
#include "sim/pipeline/machine.hpp"
#include "sim/timeline/page.hpp"

namespace console {

class TimelineFile {
 public:
  // path must have an extension that timeline::format_of knows.
  explicit TimelineFile(std::string path);

  // 0 when the file can be written, otherwise the reason (an errno value).
  int open();
  // The diagram of what the recorder holds; title names the program. False with errno set.
  bool write(const sim::Machine& machine, const sim::Recorder& recorder, const std::string& title);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  timeline::Format format_;
  fileio::OutputFile file_;
};

}  // namespace console
