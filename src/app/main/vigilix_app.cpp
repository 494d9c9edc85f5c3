#include <string>
#include <vector>

#include "app/app_launch.h"
#if VIGILIX_DIRECT_BUILD
#include "direct/container_migration.h"
#include "direct/direct_composition.h"
#endif

int main(int argc, char** argv) {
  vigilix::VGXLaunchParts parts;
#if VIGILIX_DIRECT_BUILD
  parts.migration = {
      .runAtLaunch = vigilix::runContainerMigrationAtLaunch,
      .startFresh = vigilix::startFreshContainerMigration,
  };
  parts.composition.install = vigilix::VGXDirectComposition::install;
#endif
  return vigilix::DZLApplicationMain(std::vector<std::string>(argv + 1, argv + argc), parts);
}
