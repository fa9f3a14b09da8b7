#include "CommandLine.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string_view>
#include <utility>

namespace scorvane::platform {

namespace {

// The help: the synopsis first, as "usage: ..." lines, then what the program does, its
// options and the footer.
class Help final : public CLI::Formatter {
public:
    explicit Help(std::string synopsis) : synopsis_(std::move(synopsis)) {
        label("Usage", "usage");
        column_width(22);
    }

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::string text = synopsis_.empty() ? make_usage(app, std::move(name)) : synopsis_;
        if (!app->get_description().empty()) {
            text += "\n" + app->get_description() + "\n";
        }
        // make_groups may end a group with a blank line: one line break closes the list.
        auto groups = make_groups(app, mode);
        groups.erase(groups.find_last_not_of('\n') + 1);
        text += "\n" + groups + "\n";
        if (!app->get_footer().empty()) {
            text += "\n" + app->get_footer() + "\n";
        }
        return text;
    }

    // One blank line between groups, which make_groups puts there.
    std::string make_group(std::string group, bool isPositional,
                           std::vector<const CLI::Option*> options) const override {
        std::string text = group + ":\n";
        for (const auto* option : options) {
            text += make_option(option, isPositional);
        }
        return text;
    }

private:
    std::string synopsis_;
};

// CLI11 reads "--name=" as "--name" and takes the next argument for its value: the value is
// the empty text instead, as written.
std::vector<std::string> withEmptyValuesApart(std::vector<std::string> arguments) {
    std::vector<std::string> apart;
    bool optionsDone = false;
    for (auto& argument : arguments) {
        optionsDone = optionsDone || argument == "--";
        if (!optionsDone && argument.size() > 3 && argument.starts_with("--") &&
            argument.back() == '=' && argument.find('=') == argument.size() - 1) {
            argument.pop_back();
            apart.push_back(std::move(argument));
            apart.emplace_back();
        } else {
            apart.push_back(std::move(argument));
        }
    }
    return apart;
}

// Our words for CLI11's refusals; its own text for the rare rest.
std::string refusal(const CLI::App& app, const std::vector<std::string>& arguments,
                    const CLI::ParseError& error) {
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        for (const auto& extra : app.remaining()) {
            if (extra != "--") {
                return (extra.starts_with("-") && extra.size() > 1 ? "unknown option "
                                                                   : "unexpected argument ") +
                       extra;
            }
        }
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // An option's value can only run short at the end of the arguments.
        if (!arguments.empty()) {
            const auto* last = app.get_option_no_throw(arguments.back());
            if (last != nullptr && last->get_items_expected_min() > 0) {
                return arguments.back() + " needs a value";
            }
        }
        const auto options = app.get_options();
        const auto repeated = std::find_if(options.begin(), options.end(), [](const auto* option) {
            return option->nonpositional() && option->get_items_expected_max() == 1 &&
                   option->count() > 1;
        });
        if (repeated != options.end()) {
            return (*repeated)->get_name() + " is given more than once";
        }
    }
    return error.what();
}

} // namespace

CommandLine::CommandLine(const std::string& program, const std::string& description,
                         const std::string& synopsis, const std::string& footer)
    : program_(program), app_(description, program) {
    app_.formatter(std::make_shared<Help>(synopsis));
    // On Windows CLI11 would read "/games/rl" as an option; there it is a path from the drive's
    // root, and the programs' options all start with '-'.
    app_.allow_windows_style_options(false);
    app_.footer(footer);
    app_.set_help_flag("-h,--help", "print this help and exit");
    app_.set_version_flag("--version", program + " " + SCORVANE_VERSION,
                          "print the program's name and version and exit");
}

bool CommandLine::parse(std::vector<std::string> arguments, int& status) {
    arguments = withEmptyValuesApart(std::move(arguments));
    std::vector<std::string> lastFirst(arguments.rbegin(), arguments.rend());
    try {
        app_.parse(lastFirst);
    } catch (const CLI::CallForHelp&) {
        std::cout << app_.help() << std::flush;
        status = 0;
        return false;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << std::endl;
        status = 0;
        return false;
    } catch (const CLI::ParseError& error) {
        status = usageError(refusal(app_, arguments, error));
        return false;
    }
    return true;
}

int CommandLine::usageError(const std::string& message) const {
    // One write: standard error is unbuffered, and the line reaches a console whole.
    std::cerr << (program_ + ": " + message + "\n" + app_.help()) << std::flush;
    return kBadUsage;
}

} // namespace scorvane::platform
