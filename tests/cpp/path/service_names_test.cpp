/*
 * Checks service_port, which maps a service name to its port and returns unknown_service_port for
 * any other text. The checks run against three sources: a hand-written list of known rows, texts
 * that must miss, and every row of the data file named by CORVANE_SERVICE_TABLE_TSV. Matching is
 * on exact bytes, with no case folding or trimming.
 */
#include "core/path/service_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace {

using corvane::path::service_port;
using corvane::path::unknown_service_port;

// Two names may share a port: "ms-wbt-server" and "rdp" both give 3389, because the lookup goes by
// name alone.
TEST(ServicePort, AnswersTheWellKnownRows) {
  const struct {
    std::string_view name;
    std::uint16_t port;
  } rows[] = {
      {"tcpmux", 1}, {"echo", 7}, {"discard", 9}, {"daytime", 13}, {"ftp-data", 20},
      {"ftp", 21}, {"ssh", 22}, {"telnet", 23}, {"smtp", 25}, {"time", 37},
      {"domain", 53}, {"bootps", 67}, {"bootpc", 68}, {"tftp", 69}, {"gopher", 70},
      {"finger", 79}, {"http", 80}, {"kerberos", 88}, {"sunrpc", 111}, {"auth", 113},
      {"sftp", 115}, {"nntp", 119}, {"ntp", 123}, {"epmap", 135}, {"netbios-ns", 137},
      {"netbios-dgm", 138}, {"netbios-ssn", 139}, {"imap", 143}, {"snmp", 161},
      {"snmptrap", 162}, {"bgp", 179}, {"irc", 194}, {"ldap", 389}, {"https", 443},
      {"microsoft-ds", 445}, {"printer", 515}, {"rtsp", 554}, {"submission", 587},
      {"ldaps", 636}, {"ftps", 990}, {"imaps", 993}, {"socks", 1080}, {"ms-sql-s", 1433},
      {"radius", 1812}, {"radius-acct", 1813}, {"nfs", 2049}, {"mysql", 3306},
      {"ms-wbt-server", 3389}, {"rdp", 3389}, {"sip", 5060}, {"postgres", 5432},
      {"SunVTS-RMI", 6483}, {"webcache", 8080}, {"pcsync-https", 8443}, {"tfido", 60177},
      {"fido", 60179},
  };
  for (const auto& row : rows) EXPECT_EQ(service_port(row.name), row.port) << row.name;
}

TEST(ServicePort, AnswersUnknownForEverythingElse) {
  // The string_view with explicit length 5 keeps a trailing NUL byte, so "http" followed by NUL
  // must miss; a plain literal would end at the NUL and match "http".
  const std::string_view names[] = {
      // Absent from the table on purpose.
      "pop3", "pop3s", "x11", "any", "www", "http-alt", "syslog", "login", "shell", "exec", "dns",
      // Exact bytes only: other case, other length, prefixes and extensions of real names.
      "HTTP", "Https", "sunvts-rmi", "SSH", "http ", " http", "htt", "httpss", "fid", "fidoo",
      std::string_view("http\0", 5),
      // Texts a path's svc group can hold.
      "", "/vs1", ":", "%b", "443x", "db8::1.80", "\xC3\xA9"};
  for (const std::string_view name : names) {
    EXPECT_EQ(service_port(name), unknown_service_port) << name;
  }
}

// The whole data file, read independently of the generator: every row answers its own port, and
// each name cut short by one character or lengthened by one answers either its own row or unknown.
TEST(ServicePort, AnswersEveryRowOfTheDataFile) {
  // The macro gives the data file's path. The ASSERT stops the test when the file cannot be
  // opened, since every later check needs the table.
  std::ifstream file(CORVANE_SERVICE_TABLE_TSV);
  ASSERT_TRUE(file) << CORVANE_SERVICE_TABLE_TSV;
  std::map<std::string, std::uint16_t> table;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    // std::stoi parses the port after the tab. The second member of emplace's result is false when
    // the name is already present, so a repeated name fails the test.
    const bool fresh = table.emplace(line.substr(0, tab), std::stoi(line.substr(tab + 1))).second;
    ASSERT_TRUE(fresh) << line;
  }
  // Pinning the row count makes a truncated or padded data file fail here.
  EXPECT_EQ(table.size(), 5150u);
  // Returns the port the data file gives for a name, or unknown_service_port when the file has no
  // such row.
  const auto expected = [&](const std::string& name) {
    const auto row = table.find(name);
    return row == table.end() ? unknown_service_port : row->second;
  };
  for (const auto& [name, port] : table) {
    EXPECT_EQ(service_port(name), port) << name;
    // No row may use the unknown value as its port, otherwise a hit could not be told from a miss.
    EXPECT_NE(port, unknown_service_port) << name;
    // For "http" the near names are "htt", "http-", "https" and "-http". The expected answer comes
    // from the file itself, so "https" gets its own row's port if the file has one, and the others
    // answer unknown.
    const std::string near_names[] = {name.substr(0, name.size() - 1), name + "-", name + "s",
                                      "-" + name};
    for (const std::string& near : near_names) {
      EXPECT_EQ(service_port(near), expected(near)) << near;
    }
  }
}

}  // namespace
