/*
 * Turns what the program reports (problems, the game's connection, the pages' address) into the
 * tray icon's colour, tooltip and notifications, and carries out the commands of its menu. Reports
 * take the mutex and change one piece of state; all but the address then reach the tray through
 * showState. Commands come the other way: the tray calls run, which hands the work to the platform
 * functions and tells failures through the printer. The mutex is not recursive, so run must not
 * hold it when it calls address or mended.
 */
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

namespace {

// The tooltip's words for each problem: Windows shows 127 characters of it.
const char* wordsFor(TrayProblem kind) {
    switch (kind) {
    case TrayProblem::saveFolder:
        return "the save folder cannot be used";
    case TrayProblem::streamOff:
        return "the game's stream is off in its settings";
    case TrayProblem::addressTaken:
        return "the pages' address is taken";
    }
    return "";
}

} // namespace

// tray_ is declared last and so initialised last: what its callbacks use exists before the tray
// can call them. The printer is kept by reference and must outlive this object.
TrayMenu::TrayMenu(std::filesystem::path folder, std::vector<std::string> startArguments,
                   platform::LinePrinter& printer, std::function<bool()> switchStreamOn)
    : folder_(std::move(folder)), startArguments_(std::move(startArguments)), printer_(printer),
      switchStreamOn_(std::move(switchStreamOn)),
      tray_(std::make_unique<platform::Tray>(
          [this](platform::TrayCommand command) { run(command); },
          [] { return platform::startWithWindowsCommand().has_value(); },
          [this] {
              // Other threads may be changing problems_ meanwhile. As show and notify are called
              // with this mutex held, the tray must not ask this from inside them.
              const std::lock_guard lock(mutex_);
              return problems_.contains(TrayProblem::streamOff);
          })) {
    const std::lock_guard lock(mutex_);
    showState();
}

// The tray's callbacks point into this object, so it goes while the mutex and the state are still
// there.
TrayMenu::~TrayMenu() {
    tray_.reset();
}

void TrayMenu::served(const std::string& address) {
    const std::lock_guard lock(mutex_);
    address_ = address;
}

// While a problem stands the icon stays red, but connected_ is kept up to date and shows once the
// last problem is mended.
void TrayMenu::gameConnected(bool connected) {
    const std::lock_guard lock(mutex_);
    connected_ = connected;
    showState();
}

void TrayMenu::problem(TrayProblem kind, const std::string& text) {
    const std::lock_guard lock(mutex_);
    // A kind that already stands changes nothing, even with another text; after mended it counts
    // as new and notifies again.
    if (problems_.insert(kind).second) {
        showState();
        tray_->notify("Scorvane", text);
    }
}

void TrayMenu::mended(TrayProblem kind) {
    const std::lock_guard lock(mutex_);
    if (problems_.erase(kind) > 0) {
        showState();
    }
}

TrayShown TrayMenu::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

void TrayMenu::showState() {
    // The set is ordered as the enum is: with addressTaken and saveFolder both standing the
    // tooltip names the save folder, and once that is mended, the address.
    if (!problems_.empty()) {
        shown_ = {platform::TrayState::problem,
                  std::string("Scorvane: ") + wordsFor(*problems_.begin())};
    } else if (connected_) {
        shown_ = {platform::TrayState::recording, "Scorvane: recording, the game is connected"};
    } else {
        shown_ = {platform::TrayState::waiting, "Scorvane: waiting for the game"};
    }
    tray_->show(shown_.state, shown_.tooltip);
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
        // The item is a toggle: on is the opposite of what is set at this moment.
        const bool on = !platform::startWithWindowsCommand().has_value();
        std::vector<std::string> arguments = {"--autostart"};
        arguments.insert(arguments.end(), startArguments_.begin(), startArguments_.end());
        if (const auto changed = platform::startWithWindows(on, arguments); !changed) {
            say(std::string("starting with Windows could not be ") +
                (on ? "switched on: " : "switched off: ") + changed.error());
        }
        return;
    }
    case TrayCommand::switchStreamOn:
        // Calling an empty std::function would throw, hence the first test. On false the problem
        // stands and the icon stays red.
        if (switchStreamOn_ && switchStreamOn_()) {
            mended(TrayProblem::streamOff);
            tray_->notify("Scorvane", "The game's stream is switched on: restart the game");
        }
        return;
    case TrayCommand::quit:
        // As Ctrl+C: what has ended is written first.
        platform::requestStop();
        return;
    }
}

} // namespace scorvane::program
