#pragma once

#include "platform/Console.h"
#include "platform/Tray.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace scorvane::program {

// What the player must mend, worst first: the icon is red while one is there.
enum class TrayProblem { saveFolder, streamOff, addressTaken };

// What the icon shows: its colour and its tooltip.
struct TrayShown {
    platform::TrayState state;
    std::string tooltip;
};

// What the tray icon's menu does for scorvane, and what its icon says: the season's pages once
// served, the save folder, the log, starting with Windows with the same folder and player, and
// while the game's stream is off in its settings, switching it on.
class TrayMenu {
public:
    // startArguments: what Start with Windows starts the program with, after --autostart.
    // switchStreamOn: what the menu's item does while the stream is off; true when the stream
    // is then on in every setting file that counts.
    TrayMenu(std::filesystem::path folder, std::vector<std::string> startArguments,
             platform::LinePrinter& printer, std::function<bool()> switchStreamOn = {});
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // The pages are served at address ("http://127.0.0.1:49180/"). Safe from any thread.
    void served(const std::string& address);
    // The game's stream answers (or not). Safe from any thread.
    void gameConnected(bool connected);
    // A problem, with the whole of it in words for the notification: the icon is red and says
    // so until it is mended, and a notification says it once, when it arises. Safe from any
    // thread.
    void problem(TrayProblem kind, const std::string& text);
    void mended(TrayProblem kind);
    // What the icon shows now.
    TrayShown shown() const;
    // Carries out a command of the menu. On the tray's thread.
    void run(platform::TrayCommand command);
    // The tray's window, to which the menu sends its commands.
    void* window() const { return tray_->window(); }

private:
    std::optional<std::string> address() const;
    void say(const std::string& line);
    // The icon as the state says; with the mutex held.
    void showState();

    std::filesystem::path folder_;
    std::vector<std::string> startArguments_;
    platform::LinePrinter& printer_;
    std::function<bool()> switchStreamOn_;
    mutable std::mutex mutex_;
    std::optional<std::string> address_;
    bool connected_ = false;
    std::set<TrayProblem> problems_;
    TrayShown shown_{platform::TrayState::waiting, ""};
    // Last: it goes first, before what its commands use.
    std::unique_ptr<platform::Tray> tray_;
};

} // namespace scorvane::program
