#include "platform/locale/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/locale/host_time_zone.h"
#include "platform/locale/time_zone.h"
#include "testing/fake_proc_tree.h"
#include "testing/pinned_locale.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_root.h"

namespace vigilix::platform {
namespace {

using testing::ScopedEnvironment;
using namespace std::string_view_literals;

// The environment's region with the interface's language: its words are English.
TEST(LocaleTest, EnvironmentNamesTheLiveLocale) {
  struct Row {
    const char* name;
    const char* all;
    const char* time;
    const char* lang;
    std::string identifier;
  };
  const Row rows[] = {
      {"LC_TIME before LANG", nullptr, "en_GB.UTF-8", "de_DE.UTF-8", "en_GB"},
      {"LC_ALL first, its region kept", "fr_FR.ISO-8859-1@euro", "en_GB.UTF-8", nullptr, "en_FR"},
      {"a German desktop reads English words", nullptr, nullptr, "de_DE.UTF-8", "en_DE"},
      {"the C locale", nullptr, "C.UTF-8", "de_DE.UTF-8", "en_US_POSIX"},
      {"a language without a region", nullptr, nullptr, "de", "en"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedEnvironment all("LC_ALL", row.all);
    ScopedEnvironment time("LC_TIME", row.time);
    ScopedEnvironment lang("LANG", row.lang);
    EXPECT_EQ(Locale::fromEnvironment().identifier(), row.identifier);
  }
}

TEST(LocaleTest, PinsNestAndUnwind) {
  std::optional<Locale> before = Locale::pinned();
  {
    testing::PinnedLocale outer("en_GB", "Europe/London");
    EXPECT_EQ(Locale::current().identifier(), "en_GB");
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/London");
    {
      testing::PinnedLocale inner("en_US", "America/New_York");
      EXPECT_EQ(Locale::current().identifier(), "en_US");
      EXPECT_EQ(TimeZone::current().identifier(), "America/New_York");
    }
    EXPECT_EQ(Locale::current().identifier(), "en_GB");
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/London");
  }
  EXPECT_EQ(Locale::pinned(), before);
  EXPECT_FALSE(TimeZone::pinned());
}

TEST(TimeZoneTest, UnknownZonesAreRefused) {
  EXPECT_FALSE(TimeZone::named("Nowhere/Land"));
  EXPECT_FALSE(TimeZone::named(""));
  ASSERT_TRUE(TimeZone::named("Asia/Tokyo"));
  EXPECT_EQ(TimeZone::named("Asia/Tokyo")->identifier(), "Asia/Tokyo");
}

// The host's zone as TZ, /etc/localtime and /etc/timezone name it, under a temporary root
// that has two zones.
TEST(TimeZoneTest, TheHostsZoneIsReadFromTheSystemsFiles) {
  struct Row {
    const char* name;
    std::optional<std::string_view> tz;
    const char* link;                          // /etc/localtime's target; none: a copied file
    std::optional<std::string_view> timezone;  // /etc/timezone; none: absent
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"the link's zone", std::nullopt, "/usr/share/zoneinfo/Europe/London", std::nullopt,
       "Europe/London"},
      {"a relative link", std::nullopt, "../usr/share/zoneinfo/Etc/UTC", std::nullopt, "Etc/UTC"},
      {"a link into the posix variants", std::nullopt, "/usr/share/zoneinfo/posix/Europe/London",
       std::nullopt, "Europe/London"},
      {"a link to no zone file", std::nullopt, "/usr/share/zoneinfo/Mars/Olympus", std::nullopt,
       std::nullopt},
      {"a link outside the zone folder", std::nullopt, "/tmp/zone", std::nullopt, std::nullopt},
      {"TZ wins over the link", "Etc/UTC", "/usr/share/zoneinfo/Europe/London", std::nullopt,
       "Etc/UTC"},
      {"TZ with a colon", ":Europe/London", nullptr, std::nullopt, "Europe/London"},
      {"TZ as a zone file", "/usr/share/zoneinfo/Europe/London", nullptr, std::nullopt,
       "Europe/London"},
      {"TZ as a rule is left to ICU", "CET-1CEST,M3.5.0,M10.5.0/3", nullptr, std::nullopt,
       std::nullopt},
      {"TZ climbing out of the zone folder", "../../etc/passwd", nullptr, std::nullopt,
       std::nullopt},
      {"a NUL inside the name", std::nullopt, nullptr, "Europe/London\0x\n"sv, std::nullopt},
      {"an empty TZ is left to ICU", "", "/usr/share/zoneinfo/Europe/London", std::nullopt,
       std::nullopt},
      {"a copied file: /etc/timezone", std::nullopt, nullptr, "Europe/London\n"sv, "Europe/London"},
      {"a copied file and no /etc/timezone", std::nullopt, nullptr, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::FakeProcTree root;
    root.writeFile("usr/share/zoneinfo/Europe/London", "TZif");
    root.writeFile("usr/share/zoneinfo/posix/Europe/London", "TZif");
    root.writeFile("usr/share/zoneinfo/Etc/UTC", "TZif");
    root.writeFile("tmp/zone", "TZif");
    root.writeFile("etc/passwd", "root:x:0:0");
    if (row.link) {
      std::filesystem::create_symlink(row.link, root.pathFor("etc/localtime"));
    } else {
      root.writeFile("etc/localtime", "TZif");
    }
    if (row.timezone) root.writeFile("etc/timezone", *row.timezone);
    EXPECT_EQ(hostTimeZoneName(row.tz, root.root()), row.expected);
  }
}

// The host's zone, once looked up, is kept until TZ or the files that named it change.
TEST(TimeZoneTest, TheHostsZoneFollowsItsFilesAndTz) {
  testing::TemporaryRoot root;
  const auto zones = root.pathFor("/usr/share/zoneinfo");
  for (const char* zone : {"Europe/London", "Asia/Tokyo", "Etc/UTC"}) {
    std::filesystem::create_directories((zones / zone).parent_path());
    std::ofstream(zones / zone) << "TZif";
  }
  std::filesystem::create_directories(root.pathFor("/etc"));
  const auto link = root.pathFor("/etc/localtime");
  const auto relink = [&](const char* zone) {
    std::filesystem::remove(link);
    std::filesystem::create_symlink(zones / zone, link);
  };
  relink("Europe/London");
  ScopedEnvironment tz("TZ", nullptr);
  struct Row {
    const char* name;
    std::function<void()> act;
    const char* expected;
  };
  const Row rows[] = {
      {"as first read", [] {}, "Europe/London"},
      {"unchanged", [] {}, "Europe/London"},
      {"the link replaced", [&] { relink("Asia/Tokyo"); }, "Asia/Tokyo"},
      {"TZ set", [&] { tz.set("TZ", "Etc/UTC"); }, "Etc/UTC"},
      {"TZ unset again", [&] { tz.set("TZ", std::nullopt); }, "Asia/Tokyo"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.act();
    EXPECT_EQ(TimeZone::host().identifier(), row.expected);
  }
}

}  // namespace
}  // namespace vigilix::platform
