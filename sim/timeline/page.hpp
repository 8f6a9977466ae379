// The diagram as files: a page for the browser, a Kanata log for the Konata viewer, and the
// file of --timeline, whose extension chooses between them and the text chart.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "sim/timeline/diagram.hpp"

namespace timeline {

enum class Format { text, html, kanata };

// By the file's extension: ".txt", ".html" or ".kanata"; nothing for any other.
std::optional<Format> format_of(const std::string& path);

// One page, self-contained: inline CSS and SVG, no script, no other file. title names the run
// (the program file); bytes beyond ASCII are taken as ISO-8859-1.
void write_page(std::FILE* out, const Diagram& diagram, const std::string& title);

// The Kanata log (version 4): lane 0 the stage, lane 1 the wait, R at retirement (type 0) or
// squash (type 1). Texts in UTF-8.
void write_kanata(std::FILE* out, const Diagram& diagram);

// Writes the diagram in the format of the file's extension.
void write_diagram(std::FILE* out, Format format, const Diagram& diagram, const std::string& title);

}  // namespace timeline
