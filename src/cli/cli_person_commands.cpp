#include "cli/cli_person_commands.h"

#include <fmt/format.h>

#include "agents/agent_hold_lifetime.h"
#include "keepawake/health_line.h"
#include "platform/json/json_reader.h"
#include "platform/json/json_writer.h"
#include "platform/json/value.h"

namespace vigilix {

namespace {

template <typename Reply>
using Answer = std::expected<VGXCLIAnswer<Reply>, VGXCLIFailure>;

VGXCLIOutput refused(std::string message) {
  return {.exitCode = kCLIExitRefused, .err = std::move(message)};
}

// No answer or a request that could not be sent; none when there is a reply.
template <typename Reply>
std::optional<VGXCLIOutput> failure(const Answer<Reply>& answer) {
  if (answer) return std::nullopt;
  if (answer.error() == VGXCLIFailure::noReply) {
    return VGXCLIOutput{.exitCode = kCLIExitNoAnswer, .err = kCLINoAnswerMessage};
  }
  return VGXCLIOutput{.exitCode = kCLIExitUsage,
                      .err =
                          "The request is too long: a tool has at most 32 characters, an id "
                          "and a label at most 200.\n"};
}

constexpr const char* kPolicyDeniedMessage = "Your administrator's policy doesn't allow this.\n";

std::string written(const platform::json::Value& object) {
  return platform::json::write(object, {.sortedKeys = true, .withoutEscapingSlashes = true})
             .value_or("{}") +
         "\n";
}

// A reply as its one JSON document, without what only the protocol reads (its version, the
// request's nonce, the application's launch epoch and stop generation); `extra` fields are
// set on it.
std::string replyJSON(const std::string& text, const platform::json::Value& extra = {}) {
  auto reply = platform::json::parse(text);
  if (!reply || !reply->is_object()) return text + "\n";
  for (const char* protocolOnly : {"v", "nonce", "epoch", "gen"}) reply->erase(protocolOnly);
  if (extra.is_object()) {
    for (const auto& [key, value] : extra.items()) (*reply)[key] = value;
  }
  return written(*reply);
}

VGXCLIOutput v2Outcome(const VGXCLICommand& command, const Answer<VGXCLIv2Reply>& answer,
                       const std::function<std::string(const VGXCLIv2Reply&)>& done) {
  if (auto failed = failure(answer)) return *failed;
  const VGXCLIv2Reply& reply = answer->reply;
  VGXCLIOutput output;
  switch (reply.status) {
    case VGXCLIv2Status::ok:
      output.out = done(reply);
      break;
    case VGXCLIv2Status::stale:
      output = refused("Vigilix restarted or stopped keeping awake meanwhile. Try again.\n");
      break;
    case VGXCLIv2Status::policyDenied:
      output = refused(kPolicyDeniedMessage);
      break;
    case VGXCLIv2Status::unknownVerb:
      output = refused("The running Vigilix doesn't know this command.\n");
      break;
    case VGXCLIv2Status::appTooOld:
      output = refused("The running Vigilix is too old for this command. Update it.\n");
      break;
    case VGXCLIv2Status::error:
      output = refused("Vigilix refused the request: " + reply.message.value_or("no reason given") +
                       "\n");
      break;
  }
  if (command.json) {
    output.out = replyJSON(answer->text);
    output.err.clear();
  }
  return output;
}

std::string holdsListing(const VGXCLIv2Reply& reply) {
  if (!reply.holds || reply.holds->empty()) return "No agent holds.\n";
  std::string listing;
  for (const VGXCLIv2HoldInfo& hold : *reply.holds) {
    listing += fmt::format("{}  {}  {} s left\n", hold.id, hold.tool.value_or("-"), hold.expiresIn);
  }
  // A listing past the protocol's frame comes cut, saying how many more there are.
  if (reply.message) listing += fmt::format("\u2026 and {} holds not listed.\n", *reply.message);
  return listing;
}

// The health lines of a doctor report, one a line: "Title: detail (Severity)". None when the
// report is not a list of lines.
std::optional<std::string> doctorReport(const std::string& text, bool& anyError) {
  const auto lines = platform::json::parse(text);
  if (!lines || !lines->is_array()) return std::nullopt;
  std::string report;
  for (const platform::json::Value& each : *lines) {
    const auto line = decodeHealthLine(each);
    if (!line) return std::nullopt;
    anyError = anyError || line->severity == VGXHealthSeverity::Error;
    report +=
        fmt::format("{}: {} ({})\n", line->title, line->detail, localizedTitle(line->severity));
  }
  return report;
}

// The reply with the report's lines as JSON of their own rather than as a text that holds JSON.
std::string doctorJSON(const Answer<VGXCLIv2Reply>& answer) {
  auto lines = platform::json::parse(answer->reply.doctor.value_or(""));
  if (!lines || !lines->is_array()) return replyJSON(answer->text);
  platform::json::Value extra = platform::json::Value::object();
  extra["doctor"] = std::move(*lines);
  return replyJSON(answer->text, extra);
}

VGXCLIOutput doctorOutcome(const VGXCLICommand& command, const Answer<VGXCLIv2Reply>& answer) {
  if (command.json) {
    auto output = v2Outcome(command, answer, [](const VGXCLIv2Reply&) { return std::string(); });
    if (answer && answer->reply.doctor) output.out = doctorJSON(answer);
    return output;
  }
  // An error line makes the whole reply an error: the lines still say which.
  if (!answer || !answer->reply.doctor ||
      (answer->reply.status != VGXCLIv2Status::ok &&
       answer->reply.status != VGXCLIv2Status::error)) {
    return v2Outcome(command, answer, [](const VGXCLIv2Reply&) { return std::string(); });
  }
  bool anyError = false;
  const auto report = doctorReport(*answer->reply.doctor, anyError);
  if (!report) return refused("Vigilix answered something unexpected.\n");
  return {.exitCode = anyError ? kCLIExitRefused : kCLIExitDone, .out = *report};
}

// The protection's trouble as the doctor words it: the lock it believes held is not in force.
// None while the protection holds or when no report came.
std::optional<std::string> protectionTrouble(VGXCLIClient& client) {
  const auto answer = client.send(VGXCLIv2Request{.verb = VGXCLIv2Verb::doctor});
  if (!answer || !answer->reply.doctor) return std::nullopt;
  const auto lines = platform::json::parse(*answer->reply.doctor);
  if (!lines || !lines->is_array()) return std::nullopt;
  for (const platform::json::Value& each : *lines) {
    const auto line = decodeHealthLine(each);
    if (line && line->fixActionID == kVGXCheckProtectionAction &&
        line->severity == VGXHealthSeverity::Error) {
      return line->detail;
    }
  }
  return std::nullopt;
}

// Why nothing keeps the computer awake after the application took a request: a safety block
// holds it back, or the lock it believes held is not in force. None while it is kept awake or
// when no status came.
std::optional<std::string> heldBackReason(VGXCLIClient& client) {
  VGXCLIRequest request;
  request.verb = VGXCLIVerb::status;
  const auto answer = client.send(request);
  if (!answer) return std::nullopt;
  const auto* status = std::get_if<VGXCLIReply::Status>(&answer->reply.value);
  if (status == nullptr) return std::nullopt;
  if (!status->isAwake) return status->reason;
  return protectionTrouble(client);
}

VGXCLIOutput heldBack(const std::string& reason) {
  return {
      .exitCode = kCLIExitHeldBack,
      .err = reason.empty()
                 ? std::string("Vigilix took it, but nothing keeps the computer awake now.\n")
                 : "Vigilix took it, but nothing keeps the computer awake now: " + reason + ".\n"};
}

// A text reply's fields as a JSON object: "status" ("ok", "heldBack", "refused" or
// "policyDenied"), and "isAwake" and "reason" when the reply gives them.
std::string textReplyJSON(const VGXCLIReply& reply, bool isStatusVerb,
                          const std::optional<std::string>& heldBackBy) {
  namespace json = platform::json;
  json::Value object = json::Value::object();
  if (std::holds_alternative<VGXCLIReply::PolicyDenied>(reply.value)) {
    object["status"] = "policyDenied";
  } else if (const auto* status = std::get_if<VGXCLIReply::Status>(&reply.value)) {
    object["status"] = isStatusVerb ? "ok" : "refused";
    object["isAwake"] = status->isAwake;
    object["reason"] = status->reason;
  } else if (heldBackBy) {
    object["status"] = "heldBack";
    object["isAwake"] = false;
    object["reason"] = *heldBackBy;
  } else {
    object["status"] = "ok";
  }
  return written(object);
}

VGXCLIOutput textOutcome(const VGXCLICommand& command, const Answer<VGXCLIReply>& answer,
                         VGXCLIClient& client) {
  if (auto failed = failure(answer)) return *failed;
  VGXCLIOutput output;
  std::optional<std::string> heldBackBy;
  const auto& value = answer->reply.value;
  if (std::holds_alternative<VGXCLIReply::PolicyDenied>(value)) {
    output = refused(kPolicyDeniedMessage);
  } else if (const auto* status = std::get_if<VGXCLIReply::Status>(&value)) {
    if (command.kind == VGXCLICommandKind::status) {
      const std::string state = status->isAwake ? "Keeping awake" : "Not keeping awake";
      output.out = status->reason.empty() ? state + ".\n" : state + ": " + status->reason + "\n";
    } else {
      // A watch that could not be set up is answered with the state and why.
      output = refused(status->reason + "\n");
    }
  } else if (command.kind == VGXCLICommandKind::watch) {
    heldBackBy = heldBackReason(client);
    output = heldBackBy ? heldBack(*heldBackBy)
                        : VGXCLIOutput{.out = fmt::format("Keeping awake until process {} ends.\n",
                                                          command.pid)};
  } else if (command.kind == VGXCLICommandKind::unwatch) {
    output.out = fmt::format("No longer watching process {}.\n", command.pid);
  } else {
    output = refused("Vigilix answered something unexpected.\n");
  }
  if (command.json) {
    output.out =
        textReplyJSON(answer->reply, command.kind == VGXCLICommandKind::status, heldBackBy);
    output.err.clear();
  }
  return output;
}

}  // namespace

VGXCLIOutput runPersonCommand(const VGXCLICommand& command, VGXCLIClient& client) {
  switch (command.kind) {
    case VGXCLICommandKind::status:
    case VGXCLICommandKind::watch:
    case VGXCLICommandKind::unwatch: {
      VGXCLIRequest request;
      request.verb = command.kind == VGXCLICommandKind::watch     ? VGXCLIVerb::watch
                     : command.kind == VGXCLICommandKind::unwatch ? VGXCLIVerb::unwatch
                                                                  : VGXCLIVerb::status;
      request.pid = command.pid;
      request.label = command.label;
      return textOutcome(command, client.send(request), client);
    }
    case VGXCLICommandKind::holds:
      return v2Outcome(command, client.send(VGXCLIv2Request{.verb = VGXCLIv2Verb::holds}),
                       holdsListing);
    case VGXCLICommandKind::doctor:
      return doctorOutcome(command, client.send(VGXCLIv2Request{.verb = VGXCLIv2Verb::doctor}));
    case VGXCLICommandKind::hold: {
      const std::int64_t ttl =
          command.ttl.value_or(VGXAgentHoldLifetime::defaultSeconds(command.tool));
      VGXCLIv2Request request{.id = command.id, .ttl = ttl, .tool = command.tool};
      if (!command.label.empty()) request.label = command.label;
      const auto answer = client.hold(request);
      VGXCLIOutput output = v2Outcome(command, answer, [&](const VGXCLIv2Reply&) {
        return fmt::format("Holding {} for {} s.\n", command.id, ttl);
      });
      if (output.exitCode != kCLIExitDone) return output;
      const auto reason = heldBackReason(client);
      if (!reason) return output;
      VGXCLIOutput held = heldBack(*reason);
      if (command.json) {
        platform::json::Value extra = platform::json::Value::object();
        extra["status"] = "heldBack";
        extra["isAwake"] = false;
        extra["reason"] = *reason;
        held = {.exitCode = held.exitCode, .out = replyJSON(answer->text, extra)};
      }
      return held;
    }
    case VGXCLICommandKind::release: {
      // Every hold under the id, whatever prompt and event it came from.
      const VGXCLIv2Request request{
          .verb = VGXCLIv2Verb::release, .id = command.id, .label = "session-end"};
      return v2Outcome(command, client.send(request), [&](const VGXCLIv2Reply&) {
        return fmt::format("Released {}.\n", command.id);
      });
    }
    case VGXCLICommandKind::help:
    case VGXCLICommandKind::version:
    case VGXCLICommandKind::agent:
    case VGXCLICommandKind::run:
      break;
  }
  return {.exitCode = kCLIExitUsage, .err = "Not a command for the application.\n"};
}

}  // namespace vigilix
