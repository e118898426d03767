// Instructions by name and the text form, in the process: every text the
// disassembler prints assembles to its word, and the dump of any bytes
// translates back to them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "tq5_assemble.h"
#include "tq5_disassembler.h"
#include "tq5_objmake_dump.h"
#include "tq5_objmake_run.h"
#include "tq5_objmake_text.h"

namespace {

using namespace std::string_literals;

using Bytes = std::vector<uint8_t>;

std::string lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text written with commas between its operands.
std::string with_commas(std::string text) {
  for (size_t at = text.find(' ', text.find(' ') + 1); at != std::string::npos; at = text.find(' ', at + 2))
    text.replace(at, 1, ", ");
  return text;
}

TEST(AssembleInstruction, EveryDisassembledTextGivesItsWord) {
  long instructions = 0;
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    char text[TQ5_ASSEMBLY_SIZE];
    if (disassemble_word(static_cast<uint16_t>(word), text) == 0) continue;
    ++instructions;
    for (const std::string &line :
         {std::string(text), "  " + lower(text) + "  # a comment", with_commas(text)}) {
      uint16_t assembled = 0;
      Reason error;
      ASSERT_EQ(assemble_instruction(line.data(), line.size(), &assembled, &error), Instruction::assembled)
          << line << ": " << std::string(error.data(), error.size());
      ASSERT_EQ(assembled, word) << line;
    }
  }
  EXPECT_EQ(instructions, 8192);
}

TEST(AssembleInstruction, LeavesOtherLinesAlone) {
  for (const std::string line : {"", "  1283 128B", "  ADD", "ADD 1234", "DEAD BEEF", "  # ADD R1 R2 R3",
                                 "code 3000", "ADD #1 R2 R3", "R1 R2 R3"}) {
    uint16_t word = 0;
    Reason error;
    EXPECT_EQ(assemble_instruction(line.data(), line.size(), &word, &error), Instruction::none)
        << "'" << line << "'";
  }
}

Bytes dump_and_rebuild(const Bytes &object) {
  FILE *in = file_holding(std::string(object.begin(), object.end()));
  std::string text = written_to_stream([&](FILE *out) { EXPECT_EQ(object_to_text(in, out), Dumped::done); });
  FILE *text_in = file_holding(text);
  TextError error;
  std::string rebuilt = written_to_stream([&](FILE *out) {
    EXPECT_TRUE(text_to_object(text_in, out, error))
        << "line " << error.line << ": " << std::string(error.reason.data(), error.reason.size()) << " in\n"
        << text;
  });
  std::fclose(text_in);
  return Bytes(rebuilt.begin(), rebuilt.end());
}

// Every cut of a file that holds each kind of piece, and every word in
// header position, come back byte for byte.
TEST(DumpText, RebuildsEveryCutOfAFile) {
  const Bytes file = {0x00, 0x42, 0xCA, 0xDE, 0x30, 0x00, 0x00, 0x02, 0x12, 0x83, 0x9A, 0xBC, 0xC3, 0xB7,
                      0x30, 0x00, 0x00, 0x03, 'A',  '#',  'B',  0xC3, 0xB7, 0x30, 0x01, 0x00, 0x02, 'O',
                      'K',  0xDA, 0xDA, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x40, 0x50, 0x00, 0x11};
  for (size_t size = 0; size <= file.size(); ++size) {
    Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
    EXPECT_EQ(dump_and_rebuild(cut), cut) << "size " << size;
  }
  for (uint32_t word = 0; word <= 0xFFFF; word += 7) {
    Bytes stray = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 0xAB};
    EXPECT_EQ(dump_and_rebuild(stray), stray) << "word " << word;
  }
}

// The whole program in the process, over memory streams, as a page would
// run it: both ways, and a failure told on its error stream.
TEST(ObjmakeMain, RunsOverMemoryStreams) {
  const std::string object = "\xCA\xDE\x00\x00\x00\x01\x12\x34"s;
  struct Case {
    std::vector<std::string> args;
    std::string in, out, err;
    int status;
  } cases[] = {
      {{"-", "-"}, "code 0\n  ADD R1 R0 #-12\n", object, "", 0},
      {{"--dump", "-"}, object, "code 0000\n  ADD R1 R0 #-12  # 1234\n", "", 0},
      {{"-", "-"},
       "code 0\n  ADD R1 R8 R0\n",
       "",
       "tq5_objmake: standard input:2: register R8 out of range (R0 to R7)\n",
       1},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv = {const_cast<char *>("tq5_objmake")};
    for (const std::string &arg : c.args) argv.push_back(const_cast<char *>(arg.c_str()));
    char *out_bytes = nullptr, *err_bytes = nullptr;
    size_t out_size = 0, err_size = 0;
    FILE *in = file_holding(c.in);
    FILE *out = open_memstream(&out_bytes, &out_size), *err = open_memstream(&err_bytes, &err_size);
    int status = objmake_main(static_cast<int>(argv.size()), argv.data(), in, out, err);
    std::fclose(out);
    std::fclose(err);
    std::fclose(in);
    EXPECT_EQ(status, c.status) << c.in;
    // A memory stream is held back as a file is: nothing of a failed run.
    EXPECT_EQ(std::string(out_bytes, out_size), c.out) << c.in;
    EXPECT_EQ(std::string(err_bytes, err_size), c.err) << c.in;
    std::free(out_bytes);
    std::free(err_bytes);
  }
}

}  // namespace
