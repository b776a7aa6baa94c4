#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/InnServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const InnServer& Inn() {
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// `morvex --once` with a news server entry for INN.
class NntpOnceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("HOME", dir.path().c_str(), 1); }
  // SetUp does not touch SSL_CERT_FILE, but the TLS test sets it per case; clearing it here keeps
  // it from reaching children in later tests.
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }
  void Home(int port, const std::string& attributes) {
    // Removing the old home lets one test call Home several times, with each case starting from an
    // empty log, so Connections counts only that run.
    fs::remove_all(home);
    fs::create_directories(home);
    // One download at a time: the second takes the first one's connection.
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" "
                  "Address=\"127.0.0.1\" Port=\"" +
                      std::to_string(port) + "\" " + attributes +
                      "/>\r\n </NntpHosts>\r\n <MaxNntpFiles>1</MaxNntpFiles>\r\n"
                      " <DetailLog>-1</DetailLog>\r\n <NntpTimeOut>10000</NntpTimeOut>\r\n"
                      "</Options>\r\n");
  }
  // The optional comes straight from ChildProcess::wait; tests compare it with an int, which
  // matches only when it holds that exit status.
  std::optional<int> Once(const std::vector<std::string>& urls) {
    std::vector<std::string> args = {"--once", "--home", home, "--dir", down};
    args.insert(args.end(), urls.begin(), urls.end());
    ChildProcess once(MORVEX_BINARY, args, output);
    return once.wait(60s);
  }
  std::string Spooled(const std::string& group, int64_t number) const {
    // Every test here reads this one directory under Spool, with the article number as the file
    // name.
    return home + "/Spool/0/1/" + group + "/" + std::to_string(number);
  }
  int Connections() const {
    const std::string log = ReadFileText(home + "/morvex.log");
    int count = 0;
    // After each match the search resumes one character further on, so each occurrence of the text
    // counts once.
    for (size_t at = 0; (at = log.find("NNTP Connecting to", at)) != std::string::npos; ++at)
      ++count;
    return count;
  }
  std::string Url(const std::string& group, int64_t number) const {
    return "news://" + group + "/" + std::to_string(number);
  }

  TempDir dir;
  std::string home = dir.path() + "/home";
  std::string down = dir.path() + "/down/";
  std::string output = dir.path() + "/output.txt";
};

TEST_F(NntpOnceTest, ArticlesLandInTheSpoolOverOneConnection) {
  const int64_t a = Inn().Post("test.binaries", "first part", {"alpha", "..dots", "."});
  const int64_t b = Inn().Post("test.binaries", "second part", {"beta"});
  Home(Inn().Port(), "");
  // Both URLs are fetched in one run; with MaxNntpFiles at 1 the second download is expected to
  // reuse the first one's connection, which Connections() == 1 then confirms.
  EXPECT_EQ(Once({Url("test.binaries", a), Url("test.binaries", b)}), 0) << ReadFileText(output);
  // The lines come back exactly as given to Post, including the lone "." line and the one starting
  // with "..", each ended by CRLF.
  EXPECT_EQ(ReadFileText(Spooled("test.binaries", a)), "alpha\r\n..dots\r\n.\r\n");
  EXPECT_EQ(ReadFileText(Spooled("test.binaries", b)), "beta\r\n");
  EXPECT_EQ(Connections(), 1);
  // The subject names what was fetched.
  EXPECT_NE(ReadFileText(output).find("first part"), std::string::npos) << ReadFileText(output);
}

TEST_F(NntpOnceTest, AMissingArticleLeavesNothing) {
  const int64_t present = Inn().Post("test.text", "here", {"x"});
  Home(Inn().Port(), "");
  // No article exists 100 numbers past the last one posted; the run still exits with 0 and writes
  // no spool file for it.
  EXPECT_EQ(Once({Url("test.text", present + 100)}), 0) << ReadFileText(output);
  EXPECT_FALSE(fs::exists(Spooled("test.text", present + 100)));
}

TEST_F(NntpOnceTest, TlsLoginAndItsRefusals) {
  const int64_t number = Inn().Post("test.text", "over tls", {"secret line"});
  const std::string login = "User=\"" + Inn().User() + "\" Pass=\"";
  // Each case gives the port, extra host attributes, whether SSL_CERT_FILE names INN's CA, the
  // expected exit status, and text the output must contain when the run fails.
  const struct {
    int port;
    std::string attributes;
    bool trusted;
    int status;
    const char* reason;
  } cases[] = {
      {Inn().TlsPort(), "Tls=\"-1\" " + login + Inn().Password() + "\"", true, 0, ""},
      {Inn().TlsPort(), "Tls=\"-1\" " + login + Inn().Password() + "\"", false, 1, "certificate"},
      {Inn().AuthPort(), login + "wrong\"", true, 1, ": 481 "},
  };
  for (const auto& c : cases) {
    Home(c.port, c.attributes);
    // A path that does not exist leaves the child without INN's CA, so the handshake on the first
    // case's port must fail with a message about the certificate.
    setenv("SSL_CERT_FILE", c.trusted ? Inn().CaFile().c_str() : "/nonexistent.pem", 1);
    EXPECT_EQ(Once({Url("test.text", number)}), c.status) << ReadFileText(output);
    if (c.status == 0) {
      EXPECT_EQ(ReadFileText(Spooled("test.text", number)), "secret line\r\n");
    } else {
      // 481 is the NNTP reply to a rejected login, which is what the wrong password on the login
      // port must produce.
      EXPECT_NE(ReadFileText(output).find(c.reason), std::string::npos) << ReadFileText(output);
      // Never asked again: the second wrong login could lock the account.
      EXPECT_EQ(Connections(), 1);
    }
  }
}

// The body lines a Python script prints for the file `data` is written to.
std::vector<std::string> PythonLines(const TempDir& dir, const std::string& script,
                                     const std::string& data) {
  // Writes the data and the script into the test directory, runs the script with the data path as
  // its only argument, and splits its stdout on newlines.
  WriteFileText(dir.path() + "/data.bin", data);
  WriteFileText(dir.path() + "/make.py", script);
  const std::string out = dir.path() + "/lines.txt";
  const std::string command =
      "/usr/bin/python3 " + dir.path() + "/make.py " + dir.path() + "/data.bin >" + out;
  // Any nonzero status, including a missing /usr/bin/python3, throws and fails the test with the
  // script's text.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("python3 failed: " + script);
  std::vector<std::string> lines;
  const std::string text = ReadFileText(out);
  for (size_t at = 0; at < text.size();) {
    // min turns npos into the text's end, so an unterminated last line is still taken; "a\nb\n"
    // gives {a, b} with no empty last entry, because the loop stops once at passes the end.
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Random(size_t size, uint32_t seed) {
  // A fixed seed yields the same bytes on every run, so a failure reproduces; each caller uses its
  // own seed, so the files differ.
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

// A yEnc post of `parts` parts, each part's range [cuts[i], cuts[i + 1]).
std::vector<std::vector<std::string>> YencPost(const std::string& name, const std::string& data,
                                               const std::vector<size_t>& cuts, size_t line) {
  std::vector<std::vector<std::string>> articles;
  // cuts holds one more boundary than there are parts; for example, {0,100000,200000,300000} makes
  // three parts of 100000 bytes each.
  const int parts = static_cast<int>(cuts.size()) - 1;
  for (int p = 0; p < parts; ++p)
    articles.push_back(YencArticle(name, data, p + 1, parts, cuts[p], cuts[p + 1], line, false));
  return articles;
}

TEST_F(NntpOnceTest, PostedBinariesAreDecodedByteForByte) {
  const std::string big = Random(300000, 1), single = Random(20000, 2), uu = Random(7777, 3),
                    xx = Random(5000, 4), jpeg = Random(9000, 5);
  const std::string text = "caf\xC3\xA9 au lait\nsecond line = x\t\nlast";
  const auto post = YencPost("big.bin", big, {0, 100000, 200000, 300000}, 61);
  std::vector<std::string> urls;
  auto add = [&](const std::string& subject, const std::vector<std::string>& lines) {
    urls.push_back(Url("test.binaries", Inn().Post("test.binaries", subject, lines)));
  };
  // Out of order, with lines that begin with "." and an odd length.
  add("big.bin (2/3)", post[1]);
  add("big.bin (3/3)", post[2]);
  add("big.bin (1/3)", post[0]);
  int dotLines = 0;
  for (const auto& article : post)
    for (const std::string& line : article) dotLines += line.rfind('.', 0) == 0;
  EXPECT_GT(dotLines, 0);
  add("single yenc", YencArticle("single.bin", single, 0, 0, 0, single.size()));
  // The name "../x" must stay inside the download directory: the checks below expect down/x and
  // nothing at dir/x.
  add("escape", YencArticle("../x", "inside", 0, 0, 0, 6));
  // Uses binascii's uuencoding in 45-byte lines, followed by the backtick line and "end".
  add("uu", PythonLines(dir, R"(import binascii, sys
data = open(sys.argv[1], "rb").read()
print("begin 644 uu.bin")
for i in range(0, len(data), 45):
    sys.stdout.write(binascii.b2a_uu(data[i:i + 45]).decode())
print("`")
print("end"))",
                        uu));
  // Builds xxencode by hand: each line starts with the table entry for its chunk length, each 3
  // bytes become four 6-bit table lookups, and the "+" line (table[0]) is the zero-length line
  // before "end".
  add("xx", PythonLines(dir, R"(import sys
table = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
data = open(sys.argv[1], "rb").read()
print("begin 644 xx.bin")
for i in range(0, len(data), 45):
    chunk = data[i:i + 45]
    padded = chunk + bytes(2)
    line = table[len(chunk)]
    for j in range(0, len(chunk), 3):
        a, b, c = padded[j], padded[j + 1], padded[j + 2]
        line += table[a >> 2] + table[((a & 3) << 4) | (b >> 4)]
        line += table[((b & 15) << 2) | (c >> 6)] + table[c & 63]
    print(line)
print("+")
print("end"))",
                        xx));
  // The MIME script reads notes.txt by swapping the file name in its data path, so the file must
  // exist before the script runs.
  WriteFileText(dir.path() + "/notes.txt", text);
  // Builds a multipart message: a text part, the random bytes attached as application/jpeg named
  // pic.jpg, and the UTF-8 notes as a quoted-printable attachment. Only what follows the first
  // blank line of the generated message is posted as the article body.
  add("mime", PythonLines(dir, R"(import sys
from email import charset
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
data = open(sys.argv[1], "rb").read()
message = MIMEMultipart()
message.attach(MIMEText("see the attachments"))
message.attach(MIMEApplication(data, "jpeg", Name="pic.jpg"))
qp = charset.Charset("utf-8")
qp.body_encoding = charset.QP
notes = MIMEText(open(sys.argv[1].replace("data.bin", "notes.txt"), encoding="utf-8").read(), "plain", qp)
notes.add_header("Content-Disposition", "attachment", filename="notes.txt")
message.attach(notes)
sys.stdout.write(message.as_string().split("\n\n", 1)[1]))",
                          jpeg));
  Home(Inn().Port(), "");
  // All eight URLs are fetched in one run; on failure the program log is shown as well as the
  // console output.
  EXPECT_EQ(Once(urls), 0) << ReadFileText(output) << ReadFileText(home + "/morvex.log");
  const struct {
    const char* name;
    const std::string& data;
  } files[] = {{"big.bin", big},
               {"single.bin", single},
               {"uu.bin", uu},
               {"xx.bin", xx},
               {"pic.jpg", jpeg},
               {"notes.txt", text},
               {"x", std::string("inside")}};
  // Each file needs its exact bytes, a "decoded <path> (" line on the console, and its path
  // recorded in options.xml once the run ends.
  for (const auto& f : files) {
    EXPECT_EQ(ReadFileText(down + f.name), f.data) << f.name;
    EXPECT_NE(ReadFileText(output).find("decoded " + down + f.name + " ("), std::string::npos)
        << ReadFileText(output);
    EXPECT_NE(ReadFileText(home + "/options.xml").find(down + f.name), std::string::npos) << f.name;
  }
  // "../x" resolved from the download directory would land at dir/x, so its absence shows the name
  // was kept inside.
  EXPECT_FALSE(fs::exists(dir.path() + "/x"));
}

TEST_F(NntpOnceTest, DamagedBinariesEndIncomplete) {
  const std::string data = Random(30000, 6);
  const auto good = YencPost("crc.bin", data, {0, 10000, 20000, 30000}, 128);
  auto badCrc = good[1];
  // One plain character changed: the size stays, the CRC does not.
  std::string& damaged = badCrc[4];
  // Bumps the first letter from a to y that does not follow '=', so an escape pair is left alone
  // and the result is still a plain letter; the line length stays the same but the part's CRC
  // changes.
  for (size_t i = 1; i < damaged.size(); ++i) {
    if (damaged[i - 1] != '=' && damaged[i] >= 'a' && damaged[i] < 'z') {
      ++damaged[i];
      break;
    }
  }
  auto cut = YencPost("cut.bin", data, {0, 10000, 20000, 30000}, 128);
  // Dropping the last three lines cuts part 2 short, which the log must report as ending before
  // =yend.
  cut[1].resize(cut[1].size() - 3);
  const auto hole = YencPost("hole.bin", data, {0, 10000, 20000, 30000}, 128);
  // The same data cut at 20500 instead of 20000, so this part 3 begins at byte 20500 while the
  // real part 2 ends at 20000; the log names 1-based bytes 20001 to 20500 as missing.
  auto holed = YencPost("hole.bin", data, {0, 10000, 20500, 30000}, 128);
  std::vector<std::string> urls;
  auto add = [&](const std::string& subject, const std::vector<std::string>& lines) {
    urls.push_back(Url("test.binaries", Inn().Post("test.binaries", subject, lines)));
  };
  add("crc.bin (1/3)", good[0]);
  add("crc.bin (2/3)", badCrc);
  add("crc.bin (3/3)", good[2]);
  add("cut.bin (1/3)", cut[0]);
  add("cut.bin (2/3)", cut[1]);
  add("cut.bin (3/3)", cut[2]);
  // Part 2 ends where part 3 does not begin.
  add("hole.bin (1/3)", hole[0]);
  add("hole.bin (2/3)", hole[1]);
  add("hole.bin (3/3)", holed[2]);
  Home(Inn().Port(), "");
  // Status 1 because at least one file ends incomplete.
  EXPECT_EQ(Once(urls), 1) << ReadFileText(output);
  const std::string log = ReadFileText(home + "/morvex.log");
  for (const char* line : {"NNTP Binaries: crc.bin incomplete: part 2 CRC32 mismatch",
                           "NNTP Binaries: cut.bin incomplete: part 2 ends before =yend",
                           "NNTP Binaries: hole.bin incomplete: bytes 20001 to 20500 missing"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // Each damaged file is still written, with "incomplete" inserted before its extension, and a
  // console line reports it.
  for (const char* name : {"crc.incomplete.bin", "cut.incomplete.bin", "hole.incomplete.bin"}) {
    EXPECT_TRUE(fs::exists(down + name)) << name;
    EXPECT_NE(ReadFileText(output).find("decoded " + down + name + " incomplete: "),
              std::string::npos)
        << ReadFileText(output);
  }
}

}  // namespace
