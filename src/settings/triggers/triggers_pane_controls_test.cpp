#include "settings/triggers/triggers_pane_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/trigger_configuration_store.h"
#include "settings/triggers/triggers_conditions_sections.h"
#include "testing/settings/recording_triggers_hub.h"
#include "testing/test_platform.h"
#include "testing/test_user_defaults.h"

namespace vigilix {
namespace {

using CountingHub = testing::RecordingTriggersHub;

class TriggersPaneControlsTest : public ::testing::Test {
 protected:
  TriggerConfiguration stored() const { return VGXTriggerConfigurationStore::load(defaults); }
  std::unique_ptr<VGXTriggersSettingsModel> makeModel() {
    auto model = std::make_unique<VGXTriggersSettingsModel>(
        VGXTriggersSettingsModel::Collaborators{defaults, hub});
    model->load();
    return model;
  }

  testing::TestPlatform platform_;
  testing::TestUserDefaults defaults;
  std::shared_ptr<CountingHub> hub = std::make_shared<CountingHub>();
};

// Every switch, clicked on and off: the stored rules (read back through the
// defaults) hold its value, unless it is managed.
TEST_F(TriggersPaneControlsTest, EverySwitchWritesItsRuleUnlessManaged) {
  enum class Managed { no, rules, timeMachine };
  for (const Managed managed : {Managed::no, Managed::rules, Managed::timeMachine}) {
    for (const TriggersPaneToggle& toggle : triggersPaneToggles()) {
      SCOPED_TRACE(std::string(toggle.title) + " managed " +
                   std::to_string(static_cast<int>(managed)));
      defaults.removeForced(kTriggersDefaultsKey);
      defaults.removeForced(kDisableTimeMachineTriggerKey);
      defaults.remove(kTriggersDefaultsKey);
      if (managed == Managed::rules) defaults.setForced(kTriggersDefaultsKey, std::string("{}"));
      if (managed == Managed::timeMachine) defaults.setForced(kDisableTimeMachineTriggerKey, true);
      const bool inert = managed == Managed::rules ||
                         (managed == Managed::timeMachine &&
                          toggle.field == &TriggerConfiguration::whileTimeMachineBacksUp);
      const auto model = makeModel();
      VGXTriggersPaneControls controls(*model, defaults, hub);
      hub->automation.clear();
      EXPECT_EQ(controls.isEnabled(toggle), !inert);
      controls.setValue(toggle, true);
      EXPECT_EQ(stored().*toggle.field, !inert);
      EXPECT_EQ(controls.value(toggle), !inert);
      controls.setValue(toggle, false);
      EXPECT_FALSE(stored().*toggle.field);
      const bool top = toggle.field == &TriggerConfiguration::isEnabled;
      EXPECT_EQ(hub->automation,
                (top && !inert ? std::vector<bool>{true, false} : std::vector<bool>{}));
    }
  }
}

// The backup condition is a switch only where the backup trigger is installed; the other
// conditions are switches either way.
TEST_F(TriggersPaneControlsTest, TheBackupConditionIsASwitchOnlyWithTheBackupTrigger) {
  const std::string backup =
      triggersPaneToggle(&TriggerConfiguration::whileTimeMachineBacksUp).title;
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "absent");
    const std::shared_ptr<VGXTriggersSettingsModel> model = makeModel();
    VGXTriggersPaneControls controls(*model, defaults, hub);
    const VGXTriggersConditionsSections sections(model, controls, installed);
    EXPECT_EQ(sections.toggleTitled(backup) != nullptr, installed);
    EXPECT_NE(sections.toggleTitled("During Calls"), nullptr);
  }
}

TEST_F(TriggersPaneControlsTest, FootersFollowWhatIsManaged) {
  struct Row {
    const char* name;
    bool rulesForced;
    bool timeMachineForced;
    std::string switchFooter;
    std::size_t conditionLines;
  };
  const std::string base = "Vigilix keeps your computer awake while any condition below matches.";
  const Row rows[] = {
      {"nothing managed", false, false, base, 2},
      {"the rules managed", true, false, "Managed by your organization.\n" + base, 2},
      {"the Time Machine condition managed", false, true, base, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    defaults.removeForced(kTriggersDefaultsKey);
    defaults.removeForced(kDisableTimeMachineTriggerKey);
    if (row.rulesForced) defaults.setForced(kTriggersDefaultsKey, std::string("{}"));
    if (row.timeMachineForced) defaults.setForced(kDisableTimeMachineTriggerKey, true);
    const auto model = makeModel();
    VGXTriggersPaneControls controls(*model, defaults, hub);
    EXPECT_EQ(controls.switchFooter(), row.switchFooter);
    const auto lines = controls.conditionsFooter();
    ASSERT_EQ(lines.size(), row.conditionLines);
    if (row.conditionLines == 3) {
      EXPECT_EQ(lines.back(), "Managed by your organization.");
    }
  }
}

TEST_F(TriggersPaneControlsTest, QuickSetupCardsApplyTheirRecipe) {
  for (const TriggerRecipe recipe : kAllTriggerRecipes) {
    SCOPED_TRACE(rawValue(recipe));
    defaults.remove(kTriggersDefaultsKey);
    const auto model = makeModel();
    VGXTriggersPaneControls controls(*model, defaults, hub);
    EXPECT_FALSE(controls.isApplied(recipe));
    controls.applyRecipe(recipe);
    EXPECT_TRUE(controls.isApplied(recipe));
    EXPECT_TRUE(isApplied(recipe, stored()));
    // The derived fields follow: the overnight recipe's threshold shows in MB/s.
    EXPECT_EQ(model->networkEnabled, stored().networkThresholdBytesPerSecond.has_value());
  }
  const auto model = makeModel();
  VGXTriggersPaneControls controls(*model, defaults, hub);
  EXPECT_EQ(controls.sustainExplanation(),
            "Activity must stay above or below the threshold for 30 seconds before the "
            "condition changes.");
}

}  // namespace
}  // namespace vigilix
