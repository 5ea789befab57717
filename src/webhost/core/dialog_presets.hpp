// Test build only: preset answers for the dialog plug-in, so that tests and
// the end-to-end suite never face a real dialog. A release build has none of
// this (the whole interface is behind OVD_TEST_HOOKS).
//
// When the environment variable OVD_TEST_DIALOG_ANSWERS names a file, every
// dialog command answers from it and no dialog is shown. The file is a JSON
// object with one queue (an array) per dialog kind, consumed front first,
// one element per call:
//
//   {"open":    ["/tmp/a.txt", ["/tmp/a.txt", "/tmp/b.txt"], null],
//    "save":    ["/tmp/report.pdf", null],
//    "ask":     [true],
//    "confirm": [false],
//    "message": [null]}
//
//   open:    a path, an array of paths, or null (cancelled); given as is
//   save:    a path or null (cancelled)
//   ask, confirm: true or false
//   message: any element; the answer is always null, and a missing or empty
//            queue also answers null
//
// The file is read at every call and written back (replaced atomically) with
// the used element removed and {"cmd", "args"} of the call appended to the
// member "calls", so a test can check what the page asked for (a save
// dialog's default name, say) and add answers while the program runs. An
// empty queue, a missing file or an element of the wrong type fails the call
// with a text that starts "preset dialog answers: ".
#pragma once

#ifdef OVD_TEST_HOOKS

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "webhost/core/router.hpp"

namespace ovd::webhost {

inline constexpr const char* kDialogAnswersEnv = "OVD_TEST_DIALOG_ANSWERS";

// Main thread (one call at a time). nullopt when OVD_TEST_DIALOG_ANSWERS is
// unset or empty: show the real dialog. Otherwise the answer's JSON text or
// the failure. kind is "open", "save", "message", "ask" or "confirm"; cmd and
// args are recorded as given.
std::optional<Result<std::string>> take_preset_dialog_answer(std::string_view kind, const std::string& cmd,
                                                             const nlohmann::json& args);

// Main thread. The five dialog commands for a host without a toolkit (the
// headless harness): the arguments are read as the real dialogs read them
// (dialog_request.hpp), then answered from the preset file. Without
// OVD_TEST_DIALOG_ANSWERS every call fails with kNoPresetsText.
void register_preset_dialogs(Router& router);

inline constexpr const char* kNoPresetsText =
    "preset dialog answers: OVD_TEST_DIALOG_ANSWERS is not set, and this host shows no dialogs";

}  // namespace ovd::webhost

#endif  // OVD_TEST_HOOKS
