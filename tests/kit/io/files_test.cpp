#include "kit/io/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kit/io/base64.h"
#include "kit/io/process.h"
#include "kit/io/text.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace {

TEST(text_files, writer_and_read_lines) {
  dira::test::temp_dir dir;
  const auto file = dir / "lista.txt";
  dira::test::write_file(file, "old content that must go");
  {
    kit::io::text_writer w(file, kit::io::codepage::cp852, "\r\n");
    w.line("Gęś");
    w.line("");
    w.line("ź€");
    EXPECT_TRUE(w.close());
  }
  EXPECT_EQ(dira::test::read_file(file), "G\xA9\x98\r\n\r\n\xAB?\r\n");
  EXPECT_EQ(kit::io::read_lines(file, kit::io::codepage::cp852), (std::vector<std::string>{"Gęś", "", "ź?"}));

  {
    kit::io::text_writer w(file, kit::io::codepage::utf8, "\n", true);
    w.line("ą");
  }  // closed by the destructor
  EXPECT_EQ(dira::test::read_file(file), "\xEF\xBB\xBFą\n");
  EXPECT_EQ(kit::io::read_lines(file), std::vector<std::string>{"ą"});

  dira::test::write_file(file, "a\r\nb\nc\rd\r\n\ne");
  EXPECT_EQ(kit::io::read_lines(file), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  dira::test::write_file(file, "\xA3\xF3" "d\x9F\n");  // windows-1250, detected
  EXPECT_EQ(kit::io::read_lines(file), std::vector<std::string>{"Łódź"});
  EXPECT_TRUE(kit::io::read_lines(dir / "missing.txt").empty());
}

TEST(files, write_file_atomic_replaces_and_leaves_no_temporary) {
  dira::test::temp_dir dir;
  const auto file = dir / "a.bin";
  ASSERT_TRUE(kit::io::write_file_atomic(file, std::string_view("first")));
  ASSERT_TRUE(kit::io::write_file_atomic(file, std::string_view("second")));
  EXPECT_EQ(dira::test::read_file(file), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_FALSE(kit::io::write_file_atomic(dir / "missing" / "a.bin", std::string_view("x")));
}

TEST(files, file_in_use_sees_each_kind_of_lock) {
  dira::test::temp_dir dir;
  const auto file = dir / "projekt.kk5";
  dira::test::write_file(file, "x");
  EXPECT_FALSE(kit::io::file_in_use(file));
  {
    auto lock = kit::io::file_lock::acquire(file);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(kit::io::file_in_use(file));
    EXPECT_FALSE(kit::io::file_lock::acquire(file));  // a second holder is refused
  }
  EXPECT_FALSE(kit::io::file_in_use(file));
  EXPECT_FALSE(std::filesystem::exists(dir / "projekt.kk5.lock"));

  dira::test::write_file(dir / "projekt.kk5.lock", "");  // left behind, nobody holds it
  EXPECT_FALSE(kit::io::file_in_use(file));

  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(kit::io::file_in_use(file));
  ::close(fd);
  EXPECT_FALSE(kit::io::file_in_use(file));

  dira::test::write_file(dir / ".~lock.projekt.kk5#", "office");
  EXPECT_TRUE(kit::io::file_in_use(file));
}

TEST(process, run_with_argument_vector) {
  // No shell: the quote, '$' and ';' reach the program as they are.
  auto r = kit::io::run("/bin/echo", {"a b", "$HOME;ls", "\"q\""}, std::nullopt, true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "a b $HOME;ls \"q\"\n");

  r = kit::io::run("sh", {"-c", "echo err >&2; exit 3"}, std::nullopt, true);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "err\n");

  r = kit::io::run("/nonexistent/program", {});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_FALSE(kit::io::run("no-such-program-dira", {}).started);

  r = kit::io::run("sleep", {"10"}, std::chrono::milliseconds(100), true);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.exit_code, -1);
}

TEST(process, a_time_out_also_ends_what_the_program_started) {
  // A script waiting on a child of its own: killing only the script left the child running
  // (and holding our output) long after the time-out.
  dira::test::temp_dir dir;
  const auto pid_file = dir / "pid";
  // The time-out leaves the script ample time to start its child on a loaded machine.
  const auto r = kit::io::run("sh", {"-c", "sleep 30 & echo $! > '" + pid_file.string() + "'; wait"},
                              std::chrono::seconds(2));
  EXPECT_TRUE(r.timed_out);
  const std::string pid = dira::test::read_file(pid_file);
  ASSERT_FALSE(pid.empty()) << "the script had not started its child";
  const pid_t child = std::stoi(pid);
  // Gone or a zombie waiting for its new parent: either way it runs no more.
  EXPECT_TRUE(dira::test::czekaj_na([&] {
    const std::string st = dira::test::read_file("/proc/" + std::to_string(child) + "/stat");
    return st.empty() || st.find(") Z ") != std::string::npos;
  }));
}

TEST(process, find_program) {
  const auto sh = kit::io::find_program("sh");
  ASSERT_TRUE(sh);
  EXPECT_TRUE(sh->is_absolute());
  EXPECT_FALSE(kit::io::find_program("no-such-program-dira"));
  EXPECT_TRUE(kit::io::find_program("/bin/echo"));
  EXPECT_FALSE(kit::io::find_program("/etc/passwd"));  // not executable
}

TEST(base64, encode_decode_table) {
  struct row {
    const char* name;
    std::string plain, coded;
  };
  const row rows[] = {
      {"empty", "", ""},       {"one byte", "f", "Zg=="},       {"two bytes", "fo", "Zm8="},
      {"three", "foo", "Zm9v"}, {"six", "foobar", "Zm9vYmFy"}, {"binary", std::string("\0\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto bytes = std::as_bytes(std::span(r.plain.data(), r.plain.size()));
    EXPECT_EQ(kit::io::base64_encode(bytes), r.coded);
    const auto back = kit::io::base64_decode(r.coded);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->data()), back->size()), r.plain);
  }
  EXPECT_TRUE(kit::io::base64_decode("Zm9v\r\nYmFy"));
  for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm!v", "Zh==", "Zm9v="}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(kit::io::base64_decode(bad));
  }
}

}  // namespace
