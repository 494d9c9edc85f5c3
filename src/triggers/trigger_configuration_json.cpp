#include "triggers/trigger_configuration_json.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/json/json_reader.h"
#include "platform/json/json_writer.h"
#include "platform/json/record_fields.h"
#include "triggers/trigger_conditions.h"

namespace vigilix {

namespace json = platform::json;

namespace {

using json::DecodingError;
using json::Presence;
using json::Value;
using json::ValueReader;

// Numbers are read at full width without a range check: a value outside the
// week or the day simply never matches.
const json::RecordFields<TriggerSchedule>& scheduleFields() {
  static const json::RecordFields<TriggerSchedule> fields{
      json::field("weekdays", &TriggerSchedule::weekdays,
                  json::SetOf<json::Integer<std::int64_t>>{}),
      json::field("startMinute", &TriggerSchedule::startMinute, json::Integer<std::int64_t>{}),
      json::field("endMinute", &TriggerSchedule::endMinute, json::Integer<std::int64_t>{}),
  };
  return fields;
}

// Where a member lies in the record, so that the keys are written in declaration order.
template <typename Member>
std::ptrdiff_t placeOf(Member TriggerConfiguration::*member) {
  static const TriggerConfiguration probe;
  return reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe);
}

// Every key may be missing or null: the record's defaults apply. The conditions' switches take
// their keys from their rows.
const json::RecordFields<TriggerConfiguration>& configurationFields() {
  using C = TriggerConfiguration;
  using Texts = json::ListOf<json::Text>;
  constexpr auto kDefaulted = Presence::defaulted;
  static const json::RecordFields<C> fields = [] {
    std::vector<std::pair<std::ptrdiff_t, json::Field<C>>> placed;
    const auto add = [&](auto member, json::Field<C> field) {
      placed.emplace_back(placeOf(member), std::move(field));
    };
    const auto booleanField = [&](std::string_view key, bool C::*member) {
      add(member, json::field(std::string(key), member, json::Boolean{}, kDefaulted));
    };
    booleanField("isEnabled", &C::isEnabled);
    add(&C::appBundleIdentifiers,
        json::field("appBundleIdentifiers", &C::appBundleIdentifiers, Texts{}, kDefaulted));
    add(&C::networkThresholdBytesPerSecond,
        json::field("networkThresholdBytesPerSecond", &C::networkThresholdBytesPerSecond,
                    json::Real{}));
    add(&C::cpuThresholdPercent,
        json::field("cpuThresholdPercent", &C::cpuThresholdPercent, json::Real{}));
    add(&C::wifiNetworkNames,
        json::field("wifiNetworkNames", &C::wifiNetworkNames, Texts{}, kDefaulted));
    add(&C::schedule,
        json::field("schedule", &C::schedule, json::RecordOf<TriggerSchedule>{scheduleFields}));
    add(&C::sustainSeconds,
        json::field("sustainSeconds", &C::sustainSeconds, json::Real{}, kDefaulted));
    add(&C::frontmostOnlyBundleIdentifiers,
        json::field("frontmostOnlyBundleIdentifiers", &C::frontmostOnlyBundleIdentifiers, Texts{},
                    kDefaulted));
    add(&C::diskThresholdBytesPerSecond,
        json::field("diskThresholdBytesPerSecond", &C::diskThresholdBytesPerSecond, json::Real{}));
    booleanField("onlyWhileOnPower", &C::onlyWhileOnPower);
    for (const VGXTriggerCondition& row : kTriggerConditions) booleanField(row.storedKey, row.rule);
    std::ranges::sort(placed, {}, &decltype(placed)::value_type::first);
    json::RecordFields<C> ordered;
    for (auto& [place, field] : placed) ordered.push_back(std::move(field));
    return ordered;
  }();
  return fields;
}

}  // namespace

Value encodeJSONValue(const TriggerSchedule& schedule) {
  return json::encodeRecord(schedule, scheduleFields());
}

Value encodeJSONValue(const TriggerConfiguration& configuration) {
  return json::encodeRecord(configuration, configurationFields());
}

std::expected<TriggerConfiguration, DecodingError> decodeTriggerConfiguration(
    const ValueReader& value) {
  return json::decodeRecord(value, configurationFields());
}

std::expected<std::string, json::EncodingError> encodeTriggerConfiguration(
    const TriggerConfiguration& configuration) {
  return json::write(encodeJSONValue(configuration));
}

std::expected<TriggerConfiguration, DecodingError> decodeTriggerConfiguration(
    std::string_view text) {
  return json::decode(text,
                      [](const ValueReader& value) { return decodeTriggerConfiguration(value); });
}

std::expected<TriggerConfiguration, DecodingError> decodeTriggerConfiguration(
    const std::vector<std::uint8_t>& bytes) {
  return decodeTriggerConfiguration(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vigilix
