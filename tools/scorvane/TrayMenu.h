#pragma once

#include "platform/Console.h"
#include "platform/Tray.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::program {

// What the tray icon's menu does for scorvane, and what its icon says: the season's pages once
// served, the save folder, the log, starting with Windows with the same folder and player.
class TrayMenu {
public:
    // startArguments: what Start with Windows starts the program with, after --autostart.
    TrayMenu(std::filesystem::path folder, std::vector<std::string> startArguments,
             platform::LinePrinter& printer);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // The pages are served at address ("http://127.0.0.1:49180/"). Safe from any thread.
    void served(const std::string& address);
    // The game's stream answers (or not). Safe from any thread.
    void gameConnected(bool connected);
    // Something the player must mend (the address taken): the icon says so until the program
    // ends, and a notification says it once. Safe from any thread.
    void problem(const std::string& text);
    // Carries out a command of the menu. On the tray's thread.
    void run(platform::TrayCommand command);
    // The tray's window, to which the menu sends its commands.
    void* window() const { return tray_->window(); }

private:
    std::optional<std::string> address() const;
    void say(const std::string& line);

    std::filesystem::path folder_;
    std::vector<std::string> startArguments_;
    platform::LinePrinter& printer_;
    mutable std::mutex mutex_;
    std::optional<std::string> address_;
    std::optional<std::string> problem_;
    // Last: it goes first, before what its commands use.
    std::unique_ptr<platform::Tray> tray_;
};

} // namespace scorvane::program
