#include "TrayMenu.h"

#include "platform/Browser.h"
#include "platform/Clipboard.h"
#include "platform/LogFile.h"
#include "platform/StartWithWindows.h"
#include "platform/StopRequests.h"
#include "platform/Utf8.h"
#include "system/Unicode.h"

#include <utility>

namespace scorvane::program {

TrayMenu::TrayMenu(std::filesystem::path folder, std::vector<std::string> startArguments,
                   platform::LinePrinter& printer)
    : folder_(std::move(folder)), startArguments_(std::move(startArguments)), printer_(printer),
      tray_(std::make_unique<platform::Tray>(
          [this](platform::TrayCommand command) { run(command); },
          [] { return platform::startWithWindowsCommand().has_value(); })) {
    tray_->show(platform::TrayState::waiting, "Scorvane: waiting for the game");
}

TrayMenu::~TrayMenu() {
    tray_.reset();
}

void TrayMenu::served(const std::string& address) {
    const std::lock_guard lock(mutex_);
    address_ = address;
}

void TrayMenu::gameConnected(bool connected) {
    const std::lock_guard lock(mutex_);
    if (problem_) {
        return; // the problem stays in sight until it is mended
    }
    if (connected) {
        tray_->show(platform::TrayState::recording, "Scorvane: recording, the game is connected");
    } else {
        tray_->show(platform::TrayState::waiting, "Scorvane: waiting for the game");
    }
}

void TrayMenu::problem(const std::string& text) {
    const std::lock_guard lock(mutex_);
    const bool first = !problem_;
    problem_ = text;
    tray_->show(platform::TrayState::problem, "Scorvane: " + text);
    if (first) {
        tray_->notify("Scorvane", text);
    }
}

std::optional<std::string> TrayMenu::address() const {
    const std::lock_guard lock(mutex_);
    return address_;
}

void TrayMenu::say(const std::string& line) {
    printer_.print(platform::Channel::err, "scorvane: " + line);
}

void TrayMenu::run(platform::TrayCommand command) {
    using platform::TrayCommand;
    std::string why;
    switch (command) {
    case TrayCommand::openSeason:
    case TrayCommand::copyOverlayAddress: {
        const auto pages = address();
        if (!pages) {
            say("the pages are not served yet");
        } else if (command == TrayCommand::openSeason) {
            if (platform::openAddressInBrowser(*pages, why) != platform::BrowserStart::started) {
                say("no browser could be opened; open " + *pages + " yourself");
            }
        } else if (const auto copied = platform::copyToClipboard(*pages + "overlay"); !copied) {
            say("the overlay address could not be copied: " + copied.error());
        }
        return;
    }
    case TrayCommand::openMatchFolder:
        if (platform::openInBrowser(folder_, why) != platform::BrowserStart::started) {
            say("the folder " + system::utf8Path(folder_) + " could not be opened: " + why);
        }
        return;
    case TrayCommand::showLog:
        if (const auto log = platform::logFilePath("scorvane");
            log && platform::openInBrowser(*log, why) != platform::BrowserStart::started) {
            say("the log " + system::utf8Path(*log) + " could not be opened: " + why);
        }
        return;
    case TrayCommand::startWithWindows: {
        const bool on = !platform::startWithWindowsCommand().has_value();
        std::vector<std::string> arguments = {"--autostart"};
        arguments.insert(arguments.end(), startArguments_.begin(), startArguments_.end());
        if (const auto changed = platform::startWithWindows(on, arguments); !changed) {
            say(std::string("starting with Windows could not be ") +
                (on ? "switched on: " : "switched off: ") + changed.error());
        }
        return;
    }
    case TrayCommand::quit:
        // As Ctrl+C: what has ended is written first.
        platform::requestStop();
        return;
    }
}

} // namespace scorvane::program
