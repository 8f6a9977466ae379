// Main memory: paged storage, and the controller's timing cycle by cycle as the run driver
// calls it (phase 0, the cycle's own work, phase 1, next cycle).
#include "sim/memory/main_memory.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using sim::Address;
using sim::MainMemory;
using sim::Word;

namespace {

struct Controller {
  Controller(unsigned access_time, unsigned modules) : memory(trace, cpu, access_time, modules) {}

  // One cycle; work runs where the pipeline cycle would, after the reply has been delivered.
  void cycle(const std::function<void()>& work = [] {}) {
    memory.memory_phase(0);
    memory.deliver_memory_reply();
    work();
    memory.memory_phase(1);
    ++cpu.cycle;
  }

  // Runs cycles until the client's receive buffer fills; the cycle it filled in.
  Word cycle_answered(sim::PortClient client, Word limit = 100) {
    auto& receiver = memory.port.receivers[client];
    while (cpu.cycle < limit) {
      const Word now = cpu.cycle;
      cycle();
      if (receiver.arrived) {
        receiver.arrived = false;
        return now;
      }
    }
    return 0;
  }

  // A read through the port, posted in the current cycle's work; must be accepted.
  void read(sim::PortClient client, Address address, int count = 1) {
    cycle([&] {
      ASSERT_EQ(1, memory.memory_transaction(client, sim::kRead, count, address, nullptr));
    });
  }

  sim::Trace trace;
  sim::ProcessorState cpu{trace};
  MainMemory memory;
};

}  // namespace

TEST(MainMemoryStorage, WordsPagesAndTheAddressLimit) {
  Controller c(5, 1);
  MainMemory& m = c.memory;
  const Word pair[2] = {0x11111111, 0x22222222};
  m.memory_write_direct(0x7FE, pair, 2);  // low bits ignored; the pair spans two pages
  EXPECT_EQ(m.read_word(0x7FC), 0x11111111u);
  EXPECT_EQ(m.read_word(0x800), 0x22222222u);
  EXPECT_EQ(m.pages_in_use(), 2u);

  // A page never written reads as zeros: the console's look creates no page, a program's read
  // creates it as a write would.
  Word out[2] = {7, 7};
  m.peek_direct(0x100000, out, 2);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(m.read_word(0x100800), 0u);
  EXPECT_EQ(m.pages_in_use(), 2u);
  out[0] = out[1] = 7;
  m.memory_read_direct(0x100000, out, 2);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(m.pages_in_use(), 3u);

  out[0] = out[1] = 7;
  m.memory_write_direct(0x2000004, pair, 1);  // above the limit: nothing happens
  m.memory_read_direct(0x2000004, out, 2);
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(m.pages_in_use(), 3u);
  m.memory_write_direct(0x2000000, pair, 2);  // at the limit: both words are served
  m.memory_read_direct(0x2000000, out, 2);
  EXPECT_EQ(out[0], 0x11111111u);
  EXPECT_EQ(out[1], 0x22222222u);
  EXPECT_EQ(m.read_word(0x2000004), 0u);  // a single access there is outside memory

  const Word words[3] = {1, 2, 3};
  m.memory_load_words(0x1000, words, 3);
  EXPECT_EQ(m.read_word(0x1008), 3u);
}

TEST(MainMemoryStorage, The129thPageEndsTheSimulator) {
  Controller c(5, 1);
  const Word v = 1;
  for (Address page = 0; page < 128; ++page) {
    EXPECT_EQ(c.memory.read_word(page * 2048 * 5), 0u);  // the console's looks make no page
  }
  EXPECT_EQ(c.memory.pages_in_use(), 0u);
  for (Address page = 0; page < 128; ++page) {
    Word w = 0;
    // every page, whatever its home slot; reads and writes alike
    if (page % 2 == 0) {
      c.memory.memory_write_direct(page * 2048 * 3, &v, 1);
    } else {
      c.memory.memory_read_direct(page * 2048 * 3, &w, 1);
    }
  }
  EXPECT_EQ(c.memory.pages_in_use(), 128u);
  c.memory.memory_write_direct(5 * 2048 * 3 + 8, &v, 1);  // an existing page still takes words
  testing::internal::CaptureStderr();
  try {
    Word w = 0;
    c.memory.memory_read_direct(0x1FFF800, &w, 1);  // a program's read of a 129th page
    ADD_FAILURE() << "no failure";
  } catch (const sim::MemoryExhausted& failure) {
    EXPECT_TRUE(failure.page_table_full);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nERROR en asignaci\363n de memoria principal");
  EXPECT_EQ(c.memory.read_word(0x1FFF000), 0u);  // the console still looks anywhere
}

TEST(MainMemoryTiming, ReadAnsweredAfterAccessTimeMinusOne) {
  // Access times 0 and 1 have no stage of their own and behave as 2.
  const std::pair<unsigned, Word> cases[] = {
      {2,  1},
      {10, 9},
      {5,  4},
      {0,  1},
      {1,  1},
      {11, 9}
  };
  for (const auto& [access_time, delay] : cases) {
    Controller c(access_time, 1);
    const Word data = 0xCAFE;
    c.memory.memory_write_direct(0x40, &data, 1);
    const Word posted = c.cpu.cycle;
    c.read(sim::kInstructionClient, 0x40);
    EXPECT_EQ(c.cycle_answered(sim::kInstructionClient), posted + delay) << access_time;
    EXPECT_EQ(c.memory.port.receivers[sim::kInstructionClient].data[0], 0xCAFEu);
    EXPECT_EQ(c.memory.port.owner, sim::kNoClient);
    EXPECT_FALSE(c.memory.memory_busy());
  }
}

TEST(MainMemoryTiming, InterleavedModules) {
  struct Case {
    unsigned modules;
    Address second;  // read in the cycle after a read of address 0
    int count;
    Word answered;  // cycle the second read is answered in; the first is answered in 5
  };
  const Case cases[] = {
      {2, 8,  1, 6 }, // the next double word is in the other module: starts at once
      {2, 16, 1, 10}, // same module: waits until the first completes, then a cycle more
      {2, 4,  2, 10}, // two words in modules 0 and 1: needs module 0 too
      {2, 8,  2, 6 }, // both words in module 1
      {0, 8,  1, 10}, // 0 modules is one module
  };
  for (const Case& k : cases) {
    Controller c(5, k.modules);
    c.read(sim::kDataClient, 0);
    c.read(sim::kDataClient, k.second, k.count);
    EXPECT_EQ(c.cycle_answered(sim::kDataClient), 5u) << k.second;
    EXPECT_EQ(c.cycle_answered(sim::kDataClient), k.answered) << k.second;
  }
}

TEST(MainMemoryPort, OneClientReadsAtATimeAndWritesPass) {
  Controller c(3, 1);
  MainMemory& m = c.memory;
  c.read(sim::kInstructionClient, 0x100);
  const Word value = 0x55;
  c.cycle([&] {
    EXPECT_EQ(0, m.memory_transaction(sim::kDataClient, sim::kRead, 1, 0x200, nullptr));
    EXPECT_EQ(0, m.memory_transaction(sim::kDataClient, sim::kWriteWithReply, 1, 0x200, &value));
    EXPECT_EQ(1, m.memory_transaction(sim::kDataClient, sim::kWrite, 1, 0x200, &value));
  });
  EXPECT_EQ(m.port.owner, sim::kInstructionClient);
  EXPECT_EQ(c.cycle_answered(sim::kInstructionClient), 3u);
  EXPECT_EQ(m.port.owner, sim::kNoClient);
  c.read(sim::kDataClient, 0x200);
  EXPECT_EQ(m.port.owner, sim::kDataClient);
  // The one module performs the write in cycle 6; the read starts in 7 and is answered in 9.
  EXPECT_EQ(c.cycle_answered(sim::kDataClient), 9u);
  EXPECT_EQ(m.port.receivers[sim::kDataClient].data[0], 0x55u);
}

TEST(MainMemoryPort, MailboxRefusesWhileFullOrLocked) {
  Controller c(5, 1);
  MainMemory& m = c.memory;
  const Word v = 1;
  EXPECT_EQ(1, m.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1, 0, &v));
  EXPECT_TRUE(m.memory_mailboxes_busy());
  EXPECT_EQ(0, m.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1, 4, &v));
  c.cycle();  // phase 1 empties the mailbox into the queue
  EXPECT_FALSE(m.memory_mailboxes_busy());
  EXPECT_EQ(1, m.lock_memory(5));
  EXPECT_EQ(0, m.lock_memory(1));
  EXPECT_EQ(0, m.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1, 4, &v));
  EXPECT_EQ(1, m.memory_post_request(5, sim::kController, sim::kWrite, 1, 4, &v));
  c.cycle();
  m.unlock_memory(1);  // not the owner
  EXPECT_EQ(0, m.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1, 8, &v));
  m.unlock_memory(5);
  EXPECT_EQ(1, m.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1, 8, &v));
}

TEST(MainMemoryTiming, QueueHoldsNineAndNothingStartsWhenOneFinished) {
  Controller c(10, 1);
  MainMemory& m = c.memory;
  const Word v = 3;
  unsigned most_queued = 0;
  int refused = 0;
  for (int i = 0; i < 30; ++i) {
    c.cycle([&] {
      if (!m.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1, 0, &v)) {
        ++refused;
      }
    });
    most_queued = std::max(most_queued, m.queued());
  }
  EXPECT_EQ(most_queued, 9u);
  EXPECT_GT(refused, 0);
  // With access time 2 a write posted in cycle 1 is performed in phase 0 of cycle 2; a request
  // posted in that cycle waits in the mailbox and starts in phase 0 of cycle 3.
  Controller d(2, 1);
  const auto post = [&](Address address) {
    ASSERT_EQ(1, d.memory.memory_post_request(sim::kPortRequester, sim::kController, sim::kWrite, 1,
                                              address, &v));
  };
  d.cycle([&] { post(0); });
  EXPECT_TRUE(d.memory.stage(0).valid);
  d.cycle([&] { post(8); });
  EXPECT_FALSE(d.memory.stage(0).valid);
  EXPECT_TRUE(d.memory.memory_mailboxes_busy());
  d.memory.memory_phase(0);
  EXPECT_TRUE(d.memory.stage(0).valid);
  EXPECT_EQ(d.memory.stage(0).address, 8u);
}

TEST(MainMemoryTiming, AFinishedReadWaitsForTheReplyMailbox) {
  Controller c(2, 2);
  MainMemory& m = c.memory;
  const Word a = 0xA, b = 0xB;
  m.memory_write_direct(0, &a, 1);
  m.memory_write_direct(8, &b, 1);
  // Nobody takes replies: posted directly, not through the port.
  const auto post = [&](Address address) {
    ASSERT_EQ(1, m.memory_post_request(sim::kPortRequester, sim::kController, sim::kRead, 1,
                                       address, nullptr));
  };
  c.memory.memory_phase(0);
  post(0);
  c.memory.memory_phase(1);
  c.memory.memory_phase(0);  // read 0 finished: its reply goes to the mailbox
  post(8);
  c.memory.memory_phase(1);
  c.memory.memory_phase(0);  // read 8 finished: pending behind the reply of 0
  c.memory.memory_phase(1);
  EXPECT_TRUE(m.memory_busy());
  Word out[2];
  EXPECT_EQ(0, m.memory_take_reply(2, out));  // not for that requester
  ASSERT_EQ(1, m.memory_take_reply(sim::kPortRequester, out));
  EXPECT_EQ(out[0], 0xAu);
  EXPECT_EQ(0, m.memory_take_reply(sim::kPortRequester, out));
  c.memory.memory_phase(0);
  ASSERT_EQ(1, m.memory_take_reply(sim::kPortRequester, out));
  EXPECT_EQ(out[0], 0xBu);
  EXPECT_FALSE(m.memory_busy());
}

TEST(MainMemoryTiming, CancelledReadsAreWithdrawnAndFreeThePort) {
  Controller c(3, 1);
  MainMemory& m = c.memory;
  c.read(sim::kInstructionClient, 0x100);  // enters stage 0
  c.read(sim::kInstructionClient, 0x110);  // waits in the queue behind it (same module)
  EXPECT_EQ(m.queued(), 1u);
  m.memory_cancel_read(0x110);
  EXPECT_EQ(m.queued(), 0u);
  EXPECT_EQ(m.port.outstanding, 1u);
  m.memory_cancel_read(0x100);  // in stage 0, which is not the last stage: stays
  c.cycle();                    // now in the last stage
  m.memory_cancel_read(0x100);
  EXPECT_FALSE(m.memory_busy());
  EXPECT_EQ(m.port.owner, sim::kNoClient);
  c.read(sim::kDataClient, 0x100);  // the module is free again and the port is the data cache's
  EXPECT_EQ(c.cycle_answered(sim::kDataClient), c.cpu.cycle + 1);
}

TEST(MainMemoryTiming, AReadWaitingForTheModuleOfACancelledReadStartsAtOnce) {
  // 0x100 holds the only module; 0x110 waits for it in the queue. Cancelled in the last stage
  // during a cycle's work, 0x100 frees the module, and 0x110 starts in that cycle's phase 1:
  // answered as a read posted to an idle memory in that cycle would be.
  Controller c(4, 1);
  MainMemory& m = c.memory;
  c.read(sim::kInstructionClient, 0x100);
  c.read(sim::kInstructionClient, 0x110);
  EXPECT_EQ(m.queued(), 1u);
  const Word cancelled = c.cpu.cycle;
  c.cycle([&] { m.memory_cancel_read(0x100); });
  EXPECT_EQ(m.queued(), 0u);
  EXPECT_EQ(c.cycle_answered(sim::kInstructionClient), cancelled + 3);
}

TEST(MainMemoryTiming, WritePendingWhileInTheStages) {
  Controller c(4, 1);
  MainMemory& m = c.memory;
  const Word v[2] = {1, 2};
  c.cycle([&] { m.memory_transaction(sim::kDataClient, sim::kWrite, 1, 0x102, v); });
  EXPECT_TRUE(m.memory_write_pending(0x100));
  EXPECT_TRUE(m.memory_write_pending(0x103));
  EXPECT_FALSE(m.memory_write_pending(0x104));
  c.cycle();
  c.cycle();
  EXPECT_TRUE(m.memory_write_pending(0x101));
  c.cycle();  // performed
  EXPECT_FALSE(m.memory_write_pending(0x100));
  EXPECT_EQ(m.read_word(0x100), 1u);
}

// A write still in the mailbox or the queue is as unfinished as one in a stage, and a pair
// covers its second word too.
TEST(MainMemoryTiming, WritePendingFromTheMailboxOn) {
  Controller c(4, 1);
  MainMemory& m = c.memory;
  const Word v[2] = {1, 2};
  c.cycle([&] { m.memory_transaction(sim::kDataClient, sim::kWrite, 1, 0x100, v); });
  c.cycle([&] {
    m.memory_transaction(sim::kDataClient, sim::kWrite, 2, 0x1FC, v);
    EXPECT_TRUE(m.memory_write_pending(0x200));  // in the mailbox
  });
  EXPECT_EQ(m.queued(), 1u);  // the one module is busy with the first write
  EXPECT_TRUE(m.memory_write_pending(0x1FE));
  EXPECT_TRUE(m.memory_write_pending(0x203));
  EXPECT_FALSE(m.memory_write_pending(0x204));
  EXPECT_FALSE(m.memory_write_pending(0x1F8));
  while (m.memory_busy()) c.cycle();
  EXPECT_FALSE(m.memory_write_pending(0x200));
  EXPECT_EQ(m.read_word(0x200), 2u);
}

TEST(MainMemoryTiming, TraceLines) {
  const std::string path = ::testing::TempDir() + "memory_trace.log";
  {
    Controller c(2, 1);
    ASSERT_TRUE(c.trace.open(path.c_str()));
    c.trace.toggle();
    const Word v[2] = {1, 2};
    c.cycle([&] { c.memory.memory_transaction(sim::kDataClient, sim::kWrite, 2, 16, v); });
    c.cycle([&] { c.memory.memory_transaction(sim::kDataClient, sim::kRead, 1, 32, nullptr); });
    c.cycle();
    c.cycle();
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string text;
  for (int ch; (ch = std::getc(f)) != EOF;) text.push_back(static_cast<char>(ch));
  std::fclose(f);
  EXPECT_EQ(text,
            "TRANSACCION(16) ESCRITURA\tCiclo  = 1\n"
            "MEMORIA(entrada) ESCRITURA\tDIR = 16\t\t\tCiclo = 1\n"
            "MEMORIA(salida) ESCRITURA\tDIR = 16\t\t\tCiclo = 2\n"
            "TRANSACCION(32) LECTURA\tCiclo  = 2\n"
            "MEMORIA(entrada) LECTURA\tDIR = 32\t\t\tCiclo = 3\n"
            "MEMORIA(salida) LECTURA\tDIR = 32\t\t\tCiclo = 4\n");
}
