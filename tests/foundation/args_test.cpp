/*
 * Checks how command-line pieces become named options, values and flags. A test hands its strings
 * to Parsed, which lays them out as argv behind a program name, reads them into a table in scratch
 * memory and answers lookups by name. The table refers to those strings, so the Parsed object must
 * outlive its lookups. The usage test works on a raw argv instead, without building a table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/args.h"
#include "tests/support/test_support.h"

namespace {
// Members are set up in the order declared, so the scratch mark is open before the constructor's
// body fills the table from its arena.
struct Parsed {
  ArenaMark mark = scratch_begin();
  ArgTable table;
  std::vector<std::string> storage;  // the table's strings point into these
  // The strings reach storage before their addresses are taken. The argv array itself ends with
  // the constructor.
  explicit Parsed(std::vector<std::string> args) : storage(std::move(args)) {
    std::vector<char *> argv;
    static char program[] = "zetbuild";
    argv.push_back(program);
    for (std::string &a : storage) argv.push_back(a.data());
    table = read_arguments(mark.arena, (int)argv.size(), argv.data());
  }
  ~Parsed() { scratch_end(mark); }
  std::string value(const char *name) { return std_of(arg_value(&table, string_from_cstring(name))); }
  bool flag(const char *name) { return arg_flag(&table, string_from_cstring(name)); }
};
}  // namespace

TEST(Args, Forms) {
  // An option left open by a final = or comma takes the next piece too. A space ends a value, only
  // the first separator splits name from value, and the first of two equal names wins.
  struct Case {
    std::vector<std::string> args;
    const char *name, *value;
  } cases[] = {
      {{"targ_p=docs"}, "targ_p", "docs"},
      {{"targ_p:docs"}, "targ_p", "docs"},
      {{"--targ_p=docs"}, "targ_p", "docs"},
      {{"-targ_p=docs"}, "targ_p", "docs"},
      {{"targ_p=", "docs"}, "targ_p", "docs"},
      {{"targ_p=a,", "b"}, "targ_p", "a,,b"},
      {{"targ_p=", "a,b,", "c"}, "targ_p", "a,b,c"},
      {{"targ_p=my docs"}, "targ_p", "my"},
      {{"targ_p=first", "targ_p=second"}, "targ_p", "first"},
      {{"  targ_p=x  "}, "targ_p", "x"},
      {{"a=\"quoted\""}, "a", "quoted"},
      {{"k=v:w=z"}, "k", "v:w=z"},
  };
  for (Case &c : cases) {
    Parsed p(c.args);
    EXPECT_EQ(p.value(c.name), c.value) << c.args[0];
  }
  Parsed split({"targ_p=my docs"});
  EXPECT_TRUE(split.flag("docs"));
}

// A bare name, 1, or true in capitals or mixed case switches the flag on; other values leave it
// off. The name itself must match in case.
TEST(Args, Flags) {
  struct Case {
    const char *arg;
    bool on;
  } cases[] = {
      {"check_urls", true},     {"check_urls=TRUE", true}, {"check_urls=True", true}, {"check_urls=1", true},
      {"--check_urls", true},   {"check_urls=yes", false}, {"check_urls=0", false},   {"check_urls=2", false},
      {"CHECK_URLS", false},
  };
  for (const Case &c : cases) {
    Parsed p({c.arg});
    EXPECT_EQ(p.flag("check_urls"), c.on) << c.arg;
  }
  Parsed none({});
  EXPECT_FALSE(none.flag("check_urls"));
}

TEST(Args, OddPiecesNeverFail) {
  Parsed p({"-", "--", "", "   ", "\xff\xfe=\x80", "=", ":x"});
  EXPECT_EQ(p.value(""), "");
  EXPECT_EQ(p.value("\xff\xfe"), "\x80");
  std::vector<std::string> many(5000, "x=1,");
  Parsed q(many);
  // Each later piece continues the open option: "1," then ",x=1" 4999 times.
  EXPECT_EQ(q.value("x").size(), 2u + 4999u * 4u);
}

// "docs" is missing from the keys because the open targ_p= took it as its value. Both root_p
// entries stay in this list, though a lookup by name gives the first.
TEST(Args, EntriesInTheOrderGiven) {
  Parsed p({"root_p=/x", "deploi", "targ_p=", "docs", "-h", "root_p=/y"});
  std::vector<std::string> keys;
  for (ArgEntry *entry = p.table.first_given; entry; entry = entry->next_given) keys.push_back(std_of(entry->key));
  EXPECT_EQ(keys, (std::vector<std::string>{"root_p", "deploi", "targ_p", "h", "root_p"}));
}

// Only one argument, written one of three ways, asks for the usage text.
TEST(Args, UsageIsAskedByOneHelpArgumentAlone) {
  struct Case {
    std::vector<std::string> args;
    bool asks;
  } cases[] = {
      {{"--help"}, true},          {{"-h"}, true},           {{"help"}, true},
      {{"-help"}, false},          {{"HELP"}, false},        {{"help="}, false},
      {{"--help", "x"}, false},    {{"help", "help"}, false}, {{}, false},
      {{"targ_p=help"}, false},
  };
  for (Case &c : cases) {
    std::vector<char *> argv;
    static char program[] = "zetbuild";
    argv.push_back(program);
    for (std::string &a : c.args) argv.push_back(a.data());
    EXPECT_EQ(args_ask_for_usage((int)argv.size(), argv.data()), c.asks) << (c.args.empty() ? "" : c.args[0]);
  }
}
