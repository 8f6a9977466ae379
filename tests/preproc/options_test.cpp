// The option vector, standard input and output, and what a stop leaves behind.
#include <getopt.h>
#include <unistd.h>

#include <string>

#include "preproc/preproc_fixture.hpp"

namespace preproc_test {
namespace {

using Options = PreprocTest;

TEST_F(Options, VersionAndHelp) {
  // -v reports on standard error and the run ends with status 0 and no output, even though src.s
  // was never written in this directory.
  RunResult r = run({"-v", "-f", "src.s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "procpp versi'on 1.3p2 [Oct  9 2018] [EN CASTELLANO]\n");

  r = run({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors,
            "procpp: preprocesador de 88110\n"
            "uso: procpp [-D def] [-I dir] [-f ifile] [-o ofile] [-v] [-h]\n"
            "\n"
            "  -Ddef:     Define un s'imbolo\n"
            "  -Idir:     Especifica directorio para INCLUDE\n"
            "  -ffichero: Fichero ASM\n"
            "\n"
            "  -v:        Informa de la versi'on del programa\n"
            "  -h:        Muestra ayuda\n");
}

TEST_F(Options, WarningsLetTheRunGoOn) {
  write("src.s", "a\n");
  opterr = 1;
  RunResult r = run({"-x", "-f", "src.s", "-o", "out.s"});
  EXPECT_EQ(r.status, 0);
  // The number in the warning is one past the option's place in argv: -x is argv[1] and is
  // reported as #2, and in the third run the trailing -D is argv[5] and is reported as #6. The run
  // still reads src.s and writes out.s.
  EXPECT_EQ(r.errors, "procpp: AVISO - arg #2 no reconocido\n");
  EXPECT_EQ(r.output, ";#line 1 src.s\na\n");
  EXPECT_EQ(opterr, 1);  // the caller's setting is back

  // Stray words only warn. The -o after them still takes effect, since the output is read back
  // from out.s.
  r = run({"-f", "src.s", "left", "over", "-o", "out.s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "procpp: AVISO - args no reconocidos\n");
  EXPECT_EQ(r.output, ";#line 1 src.s\na\n");

  r = run({"-f", "src.s", "-o", "out.s", "-D"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "procpp: AVISO - arg #6 no reconocido\n");
}

TEST_F(Options, StandardInputAndOutput) {
  const std::string text = "a\nIFDEF X\nb\nENDIF\n";
  // Without -f the input is standard input, named stdin in the marker. -D X keeps the IFDEF
  // branch, and each directive line becomes an empty line.
  RunResult r = run({"-D", "X"}, &text);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 stdin\na\n\nb\n\n");

  const std::string bad = "a\nENDIF\n";
  // An empty -f name also selects standard input.
  r = run({"-f", ""}, &bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, ";#line 1 stdin\na\n");  // what was done before the stop is still written
  EXPECT_EQ(r.errors, stop_at(2, "stdin", "ENDIF sin IFDEF/IFNDEF"));
}

TEST_F(Options, OptionErrors) {
  std::vector<std::string> many_dirs;
  for (int i = 0; i < 17; ++i) many_dirs.insert(many_dirs.end(), {"-I", numbered("d", i)});
  std::vector<std::string> many_defines;
  for (int i = 0; i < 65; ++i) {
    many_defines.insert(many_defines.end(), {"-D", numbered("D", i)});
  }
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-o", "out.s", "-f", "src.s", "-f", "src.s"}, "El fichero de entrada ya fue especificado"},
      {{"-o", "out.s", "-o", "other.s"},              "El fichero de salida ya fue especificado" },
      {{"-o", "out.s", "-o", "no/such/dir/x.s"},      "El fichero de salida ya fue especificado" },
      {{"-o", "out.s", "-D", "A B", "-D", "A B"},     "S'imbolo ya definido"                     },
      {{"-o", "out.s", "-f", "missing.s"},            "No pude abrir el fichero"                 },
      {{"-o", "out.s", "-f", "."},                    "No pude abrir el fichero"                 },
  };
  write("src.s", "a\n");
  // Each case stops with status 1 and no location. No out.s is left behind, even where -o out.s
  // came first. In the third case the second -o is reported as repeated rather than as unopenable.
  // Separately, 17 -I directories and 65 -D symbols each stop the run.
  for (const auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.errors, "procpp: " + c.message + "\n");  // no input file open: no location
    EXPECT_FALSE(exists("out.s")) << c.message;
    EXPECT_FALSE(exists("other.s")) << c.message;
  }
  many_dirs.insert(many_dirs.end(), {"-o", "out.s"});
  RunResult r = run(many_dirs);
  EXPECT_EQ(r.errors, "procpp: Demasiados Directorios para INCLUDE\n");
  EXPECT_FALSE(exists("out.s"));
  r = run(many_defines);
  EXPECT_EQ(r.errors, "procpp: Demasiados DEFINES\n");
}

TEST_F(Options, OutputThatCannotBeOpenedOrWritten) {
  write("src.s", "a\n");
  RunResult r = run({"-f", "src.s", "-o", "no/such/dir/out.s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "procpp: No pude abrir el fichero de salida\n");

  // A full device: the lost text is reported, and the device itself is never deleted.
  r = run({"-f", "src.s", "-o", "/dev/full"});
  // Writing to /dev/full fails, so the error is about writing rather than opening. The fixture
  // reads back only regular files, so r.output stays empty.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "procpp: No pude escribir el fichero de salida\n");
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(Options, OutputIsTruncated) {
  write("out.s", "old text that is longer than the new one\n");
  RunResult r = preprocess("a\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ";#line 1 src.s\na\n");
}

}  // namespace
}  // namespace preproc_test
