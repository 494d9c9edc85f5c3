#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "direct/backup/command_runner.h"
#include "direct/backup/time_machine_feature.h"
#include "direct/backup/time_machine_state.h"
#include "hub/trigger_configuration_store.h"
#include "hub_fixture.h"
#include "testing/fake_proc_tree.h"

namespace vigilix::scenarios {
namespace {

// The process table of a folder the test owns, listed as the live lister's command lists the
// machine's: one process name a line. A live command runs it, so the sampler's own handling of
// a child (output, time-out, reaping) is the live one.
constexpr std::int32_t kProgram = 4242;

class FolderProcessLister : public VGXCommandRunning {
 public:
  explicit FolderProcessLister(const testing::FakeProcTree& tree) : tree_(tree) {
    tree_.addProcess(1, "/sbin/init", "systemd");
  }
  std::expected<std::optional<VGXCommandOutput>, std::string> run(
      const std::string& executable, const std::vector<std::string>& arguments,
      double timeoutSeconds) const override {
    if (executable != VGXTimeMachineParser::kExecutable ||
        arguments != VGXTimeMachineParser::arguments()) {
      return std::unexpected("not the process lister");
    }
    return live_.run("/bin/sh", {"-c", "cat \"$0\"/proc/[0-9]*/comm", tree_.root().string()},
                     timeoutSeconds);
  }

 private:
  const testing::FakeProcTree& tree_;
  VGXProcessCommandRunner live_;
};

class HubBackupTest : public HubScenario {
 public:
  ~HubBackupTest() override { feature.reset(); }
  void storeRules(bool automation, bool whileBackup) {
    TriggerConfiguration rules;
    rules.isEnabled = automation;
    rules.whileTimeMachineBacksUp = whileBackup;
    VGXTriggerConfigurationStore::save(rules, defaults());
  }
  void installFeature() {
    std::weak_ptr<VGXTriggerBridge> weak = hub;
    feature = VGXTimeMachineFeature::make(
        VGXTimeMachineSampler::make(std::make_shared<FolderProcessLister>(tree), 60), defaults(),
        [weak] {
          if (auto bridge = weak.lock()) bridge->refreshNow();
        });
    feature->install(*features);
    platform.runUntilIdle();
  }
  testing::FakeProcTree tree;
  std::shared_ptr<VGXTimeMachineFeature> feature;
};

// A process table listed by a live command: a running backup keeps the computer awake through
// the hub, and its end lets it sleep at the next look.
TEST_F(HubBackupTest, ARunningBackupProgramKeepsTheComputerAwake) {
  struct Row {
    const char* name;
    bool automation;
    bool whileBackup;
    const char* program;  // none: no fake program
    bool awake;
  };
  const Row rows[] = {
      {"restic running", true, true, "restic", true},
      {"borgmatic running", true, true, "borgmatic", true},
      {"another program running", true, true, "rsync", false},
      {"no program", true, true, nullptr, false},
      {"the setting off", true, false, "restic", false},
      {"automatic keep-awake off", false, true, "restic", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    storeRules(row.automation, row.whileBackup);
    startHub();
    if (row.program) tree.addProcess(kProgram, row.program, row.program);
    installFeature();
    EXPECT_EQ(hub->snapshot().isAwake, row.awake);
    if (row.awake) {
      EXPECT_EQ(hub->currentDecision().reasons, std::vector<TriggerReason>{});
      EXPECT_NE(hub->headerReasonLine().find("A backup is running"), std::string::npos)
          << hub->headerReasonLine();
      tree.remove("proc/" + std::to_string(kProgram));
      platform.advance(60);
      EXPECT_FALSE(hub->snapshot().isAwake);
    }
    tree.remove("proc/" + std::to_string(kProgram));
    feature.reset();
    hub.reset();
    platform.runUntilIdle();
  }
}

}  // namespace
}  // namespace vigilix::scenarios
