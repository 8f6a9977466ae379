// Plain lines, labels and comments, long lines, includes and their markers.
#include <string>

#include "preproc/preproc_fixture.hpp"

namespace preproc_test {
namespace {

using LinesAndFiles = PreprocTest;

// A lowercase ifdef is no directive, the carriage return stays, and the last line gets a newline;
// only one marker opens the output.
TEST_F(LinesAndFiles, PlainLinesAreCopiedBehindOneMarker) {
  // Labels, comments, carriage returns and a last line without newline stay as they were.
  RunResult r = preprocess("a\nloop: add r1, r2, r3 ; comment: x\r\n  ifdef X\n\nSWAP r1, r2\n  c");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output,
            ";#line 1 src.s\na\nloop: add r1, r2, r3 ; comment: x\r\n  ifdef X\n\nSWAP r1, r2\n"
            "  c\n");
}

// A line longer than 511 characters is split into pieces of 511, each written as its own line: 600
// gives 511 and 89, 1022 gives two full pieces, and 1023 adds a third piece of one character.
TEST_F(LinesAndFiles, LongLinesAreReadInPiecesOf511) {
  const std::string x511(511, 'x');
  const struct {
    std::size_t length;
    std::string expected_lines;
  } cases[] = {
      {511, x511 + "\n"                 },
      {600, x511 + "\n" + std::string(89, 'x') + "\n"},
      {1022,   x511 + "\n" + x511 + "\n"                           },
      {1023,   x511 + "\n" + x511 + "\n" + "x\n"},
  };
  for (const auto& c : cases) {
    RunResult r = preprocess(std::string(c.length, 'x') + "\nERROR\n");
    // ERROR stops with no output at all, not even the marker.
    EXPECT_EQ(r.output, "") << c.length;
    // The pieces count as lines: the ERROR line is reported one line later per extra piece.
    int pieces = static_cast<int>((c.length + 510) / 511);
    EXPECT_EQ(r.errors, stop_at(pieces + 1, "src.s", "")) << c.length;

    r = preprocess(std::string(c.length, 'x') + "\nend\n");
    EXPECT_EQ(r.output, ";#line 1 src.s\n" + c.expected_lines + "end\n") << c.length;
  }
}

TEST_F(LinesAndFiles, IncludeIsFramedByMarkers) {
  write("defs.s", "d1\nd2\n");
  // A comment after the file name is allowed.
  RunResult r = preprocess("l1\nl2\nl3\nINCLUDE defs.s ; the table\nl5\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 src.s\nl1\nl2\nl3\n;#line 1 defs.s\nd1\nd2\n;#line 5 src.s\nl5\n");
}

TEST_F(LinesAndFiles, IncludeAtTheEndAndEmptyIncludedFile) {
  write("empty.s", "");
  write("last.s", "x\n");
  RunResult r = preprocess("L: INCLUDE empty.s\nINCLUDE last.s");
  EXPECT_EQ(r.output,
            ";#line 1 src.s\n;#line 1 empty.s\n;#line 2 src.s\n;#line 1 last.s\nx\n"
            ";#line 3 src.s\n");
}

// The cases show the current directory searched first, then each -I in the order given, with the
// directory joined to the name by '/' as written, so 'inc1/' gives 'inc1//defs.s'.
TEST_F(LinesAndFiles, IncludeSearchOrder) {
  // Each case: files present, options, the path that the marker must show.
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> options;
    std::string opened;
  } cases[] = {
      {{"inc2/defs.s"},                {"-I", "inc1", "-I", "inc2"}, "inc2/defs.s" },
      {{"defs.s", "inc1/defs.s"},      {"-I", "inc1"},               "defs.s"      },
      {{"inc1/defs.s", "inc2/defs.s"}, {"-I", "inc1", "-I", "inc2"}, "inc1/defs.s" },
      {{"inc1/defs.s"},                {"-I", "inc1/"},              "inc1//defs.s"},
 // A directory of that name is not a file: the search goes on.
      {{"defs.s/keep", "inc1/defs.s"}, {"-I", "inc1"},               "inc1/defs.s" },
  };
  for (const auto& c : cases) {
    // Whatever the previous case wrote is removed, so each case starts with only the files it
    // lists.
    std::filesystem::remove_all(dir_ / "inc1");
    std::filesystem::remove_all(dir_ / "inc2");
    std::filesystem::remove_all(dir_ / "defs.s");
    for (const std::string& file : c.files) write(file, "d\n");
    RunResult r = preprocess("INCLUDE defs.s\n", c.options);
    EXPECT_EQ(r.status, 0) << c.opened;
    EXPECT_EQ(r.output, ";#line 1 src.s\n;#line 1 " + c.opened + "\nd\n;#line 2 src.s\n")
        << c.opened;
  }
}

TEST_F(LinesAndFiles, AbsoluteIncludeIsNotSearched) {
  write("inc1/defs.s", "d\n");
  const std::string absolute = (dir_ / "inc1/defs.s").string();
  // An absolute name is opened as written and is not joined to inc1.
  RunResult r = preprocess("INCLUDE " + absolute + "\n", {"-I", "inc1"});
  EXPECT_EQ(r.output, ";#line 1 src.s\n;#line 1 " + absolute + "\nd\n;#line 2 src.s\n");

  expect_stop("a\nINCLUDE /defs.s\n", stop_at(2, "src.s", "No pude abrir el fichero"),
              {"-I", "inc1"});
}

TEST_F(LinesAndFiles, IncludePathsOfAnyLength) {
  // Three directories of 200 characters each make a path of over 600 characters, which must still
  // be built and opened.
  const std::string deep =
      std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
  write(deep + "/defs.s", "d\n");
  RunResult r = preprocess("INCLUDE defs.s\n", {"-I", deep});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 src.s\n;#line 1 " + deep + "/defs.s\nd\n;#line 2 src.s\n");
}

TEST_F(LinesAndFiles, IncludeDepthLimit) {
  // src.s includes f1.s, which includes f2.s, ...: eight files may be open at once.
  for (int i = 1; i <= 8; ++i) {
    write(numbered("f", i, ".s"), numbered("INCLUDE f", i + 1, ".s\n"));
  }
  write("f8.s", "deepest\n");
  write("f7.s", "INCLUDE f8.s\n");
  expect_stop("INCLUDE f1.s\n", stop_at(1, "f7.s", "Demasiados ficheros incluidos\n"));

  write("f7.s", "last\n");
  RunResult r = preprocess("INCLUDE f1.s\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(";#line 1 f7.s\nlast\n;#line 2 f6.s\n"), std::string::npos);

  write("self.s", "INCLUDE self.s\n");
  expect_stop("INCLUDE self.s\n", stop_at(1, "self.s", "Demasiados ficheros incluidos\n"));
}

TEST_F(LinesAndFiles, ErrorsInsideAnIncludedFileShowItsLine) {
  write("defs.s", "ok\nENDIF\n");
  expect_stop("a\nINCLUDE defs.s\n", stop_at(2, "defs.s", "ENDIF sin IFDEF/IFNDEF"));
}

// ERROR's message is the rest of the line after the keyword, with leading blanks kept, up to a
// comment: '  sin tabla ' keeps the blank before ';'. A colon inside quotes still reads as a
// label, and an INCLUDE with no name, or with only a comment, finds no file.
TEST_F(LinesAndFiles, LineErrors) {
  const struct {
    std::string source;
    std::string errors;
  } cases[] = {
      {"a\nERROR falta la tabla", stop_at(2, "src.s", " falta la tabla")                },
      {"ERROR  sin tabla ; nota", stop_at(1, "src.s", "  sin tabla ")                   },
      {"ERROR",                   stop_at(1, "src.s", "")                               },
      {"L1: ERROR x",             stop_at(1, "src.s", " x")                             },
      {"db \"a:b\"",              stop_at(1, "src.s", "Etiqueta mal formada\n")         },
      {": x",                     stop_at(1, "src.s", "Etiqueta mal formada\n")         },
      {"a b: x",                  stop_at(1, "src.s", "Etiqueta mal formada\n")         },
      {"9a: x",                   stop_at(1, "src.s", "Etiqueta mal formada\n")         },
      {"INCLUDE",                 stop_at(1, "src.s", "Fichero a INCLUIR no encontrado")},
      {"INCLUDE ; defs.s",        stop_at(1, "src.s", "Fichero a INCLUIR no encontrado")},
      {"INCLUDE a.s b.s",         stop_at(1, "src.s", "Basura al final de la l'inea\n") },
      {"x\nINCLUDE missing.s",    stop_at(2, "src.s", "No pude abrir el fichero")       },
  };
  for (const auto& c : cases) expect_stop(c.source, c.errors);
}

}  // namespace
}  // namespace preproc_test
