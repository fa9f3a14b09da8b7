// What only Windows does: text files end their lines in CR LF, "\" separates folders too, and a
// narrow path is read in the code page of the file functions, ANSI or OEM.
#include "PluginFixture.h"

#include "Files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

const std::string kWritten = "CSV file successfully written";

class WindowsFile : public PluginFixture {};

TEST_F(WindowsFile, EveryLineTheHeaderIncludedEndsInCrLf) {
    load();
    auto match = alphaMatch();
    match.players[1].name = "two\nlines";
    ASSERT_EQ(endMatch(match), std::vector<std::string>{kWritten});
    const auto files = csvFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto stamp = stampOf(files[0]);
    EXPECT_EQ(readFile(dir.path() / files[0]),
              kHeader + "\r\n" + stamp + ",Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\r\n" +
                  stamp + ",Alpha_Ranked,1,\"two\r\nlines\",210,1,0,2,4,0,0,1,0,987.25\r\n");
}

TEST_F(WindowsFile, ASavePathTypedWithBackslashesIsMadeLevelByLevel) {
    load();
    host.setSetting("scorvane_save_structure", "1");
    std::string base = dir.path().string();
    std::replace(base.begin(), base.end(), '/', '\\');
    const std::string typed = base + "\\deeper\\a\\";
    host.setSetting("scorvane_save_path", typed);

    const auto lines = endMatch(alphaMatch());
    const auto files = csvFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto date = dateOf(stampOf(files[0]));
    EXPECT_EQ(files[0], "deeper/a/" + date + "/Alpha_Ranked/" + stampOf(files[0]) +
                            "_Alpha_Ranked_WIN_3-1.csv");
    // The drive and the folders above the fresh one are there already: no line for them.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         base + "\\deeper\\ directory created",
                         base + "\\deeper\\a\\ directory created",
                         typed + date + "/ directory created",
                         typed + date + "/Alpha_Ranked/ directory created",
                         kWritten,
                     }));

    // The next match finds its folders made, unless midnight came between: its date folder is
    // the one of its own stamp.
    const auto again = endMatch(alphaMatch());
    const auto latest = csvFiles();
    const auto newDate = dateOf(stampOf(*std::max_element(latest.begin(), latest.end())));
    std::vector<std::string> expected;
    if (newDate != date) {
        expected = {typed + newDate + "/ directory created",
                    typed + newDate + "/Alpha_Ranked/ directory created"};
    }
    expected.push_back(kWritten);
    EXPECT_EQ(again, expected);
}

// The text in the code page; nullopt when the code page cannot write all of it.
std::optional<std::string> encode(const std::wstring& text, UINT codePage) {
    const int length = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), length,
                                         nullptr, 0, nullptr, &lossy);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), length, bytes.data(), size,
                        nullptr, &lossy);
    if (size <= 0 || lossy) {
        return std::nullopt;
    }
    return bytes;
}

// Every file and folder below root by its own (wide) name, "/"-separated; folders end in "/".
std::vector<std::wstring> wideTree(const std::filesystem::path& root) {
    std::vector<std::wstring> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        auto relative = entry.path().lexically_relative(root).generic_wstring();
        if (entry.is_directory()) {
            relative += L"/";
        }
        entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The file functions' code page belongs to the process: set for one test, then put back.
class FileApiCodePage {
public:
    explicit FileApiCodePage(bool oem) : wasAnsi_(AreFileApisANSI() != FALSE) {
        if (oem) {
            SetFileApisToOEM();
        } else {
            SetFileApisToANSI();
        }
    }
    ~FileApiCodePage() {
        if (wasAnsi_) {
            SetFileApisToANSI();
        } else {
            SetFileApisToOEM();
        }
    }
    FileApiCodePage(const FileApiCodePage&) = delete;
    FileApiCodePage& operator=(const FileApiCodePage&) = delete;

private:
    bool wasAnsi_;
};

// A save folder named "Résumé" in the code page the file functions read narrow paths in.
class ResumeFolder : public PluginFixture {
protected:
    explicit ResumeFolder(bool oem) : oem_(oem), fileApis_(oem) {}

    // "<fresh folder>/Résumé/" with "/" as the only separator; empty when the code page cannot
    // write it.
    std::string folder() const {
        const UINT codePage = oem_ ? CP_OEMCP : CP_ACP;
        const auto base = encode(dir.path().generic_wstring(), codePage);
        const auto name = encode(kResume, codePage);
        return base && name ? *base + "/" + *name + "/" : "";
    }

    std::string cannotWrite() const {
        return "code page " + std::to_string(oem_ ? GetOEMCP() : GetACP()) +
               " cannot write the folder's name";
    }

    static constexpr const wchar_t* kResume = L"R\u00e9sum\u00e9";

private:
    bool oem_;
    FileApiCodePage fileApis_;
};

struct FileApis {
    const char* name;
    bool oem;
};

void PrintTo(const FileApis& apis, std::ostream* out) {
    *out << apis.name;
}

class NarrowPath : public ResumeFolder, public ::testing::WithParamInterface<FileApis> {
protected:
    NarrowPath() : ResumeFolder(GetParam().oem) {}
};

TEST_P(NarrowPath, ANonAsciiFolderAndTheFoldersInsideItGetTheirOwnNames) {
    const std::string resume = folder();
    if (resume.empty()) {
        GTEST_SKIP() << cannotWrite();
    }
    load(resume);
    EXPECT_EQ(host.console(), (std::vector<std::string>{"Scorvane Plugin version: 0.5",
                                                        resume + " directory created"}));

    // The C runtime opens the file itself, and Wine's reads the path in the ANSI code page
    // whatever the file functions use: only the folders are the module's own work here.
    host.setSetting("scorvane_save_structure", "1");
    const auto lines = endMatch(alphaMatch());
    std::vector<std::wstring> folders;
    for (const auto& entry : wideTree(dir.path())) {
        if (entry.ends_with(L"/")) {
            folders.push_back(entry);
        }
    }
    ASSERT_EQ(folders.size(), 3u) << testing::PrintToString(lines);
    const std::wstring dated = folders[1];
    const std::string date(dated.end() - 11, dated.end() - 1);
    EXPECT_EQ(folders, (std::vector<std::wstring>{std::wstring(kResume) + L"/", dated,
                                                  dated + L"Alpha_Ranked/"}));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], resume + date + "/ directory created");
    EXPECT_EQ(lines[1], resume + date + "/Alpha_Ranked/ directory created");
}

INSTANTIATE_TEST_SUITE_P(FileApis, NarrowPath,
                         ::testing::Values(FileApis{"Ansi", false}, FileApis{"Oem", true}),
                         [](const auto& param) { return std::string(param.param.name); });

class AnsiPath : public ResumeFolder {
protected:
    AnsiPath() : ResumeFolder(false) {}
};

TEST_F(AnsiPath, TheMatchFileLandsInTheNonAsciiFolder) {
    const std::string resume = folder();
    if (resume.empty()) {
        GTEST_SKIP() << cannotWrite();
    }
    load(resume);
    EXPECT_EQ(endMatch(alphaMatch()), std::vector<std::string>{kWritten});
    const auto tree = wideTree(dir.path());
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0], std::wstring(kResume) + L"/");
    EXPECT_TRUE(tree[1].starts_with(tree[0]) && tree[1].ends_with(L"_Alpha_Ranked_WIN_3-1.csv"))
        << testing::PrintToString(tree);
}

} // namespace
} // namespace scorvane::test
