/*
 * Tells by a named mutex whether another copy with the same user and key is running, and hands the
 * first copy's address to later ones through a named page of shared memory. The constructor makes
 * or opens both objects, announce fills the page, and firstAddress polls it until a length appears
 * or time runs out. The mutex is not locked: its existence is the sign, and it goes when its last
 * handle closes.
 */
#include "OneCopy.h"

#include "Utf8.h"
#include "system/Unicode.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <thread>

namespace scorvane::platform {
namespace {

// The shared page: the address's length (0 until announced), then its bytes.
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kLongestAddress = kPageBytes - sizeof(LONG) - 1;

// Names in the session's own namespace, from the user's name and the key: the key may be any
// length and hold characters an object's name cannot.
std::wstring objectName(const std::string& key, const wchar_t* kind) {
    wchar_t user[257] = {};
    DWORD size = 257;
    GetUserNameW(user, &size);
    std::wstring text = std::wstring(user) + L"|" + system::widen(key);
    // Windows' paths are the same in any case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const wchar_t c : text) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    }
    wchar_t name[80];
    // Mutexes and mappings share one namespace, so kind has to keep the two names apart.
    swprintf(name, 80, L"Local\\Scorvane-%ls-%016llx", kind, static_cast<unsigned long long>(hash));
    return name;
}

} // namespace

struct OneCopy::Names {
    HANDLE mutex = nullptr;
    HANDLE mapping = nullptr;
    void* page = nullptr;
    bool first = true;
};

OneCopy::OneCopy(const std::string& key) : names_(std::make_unique<Names>()) {
    names_->mutex = CreateMutexW(nullptr, FALSE, objectName(key, L"copy").c_str());
    // CreateMutexW succeeds for an existing mutex too, and only the error code tells the
    // difference. With no mutex at all, this copy counts as the first.
    names_->first = names_->mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
    // A new mapping backed by the paging file starts as zeros, so the length reads 0 until
    // announce.
    names_->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         kPageBytes, objectName(key, L"address").c_str());
    if (names_->mapping != nullptr) {
        names_->page = MapViewOfFile(names_->mapping, FILE_MAP_ALL_ACCESS, 0, 0, kPageBytes);
    }
}

OneCopy::~OneCopy() {
    if (names_->page != nullptr) {
        UnmapViewOfFile(names_->page);
    }
    for (const HANDLE handle : {names_->mapping, names_->mutex}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

bool OneCopy::first() const {
    return names_->first;
}

void OneCopy::announce(const std::string& address) {
    // An address that is too long is dropped whole, not cut.
    if (names_->page == nullptr || !names_->first || address.size() > kLongestAddress) {
        return;
    }
    auto* bytes = static_cast<char*>(names_->page);
    std::memcpy(bytes + sizeof(LONG), address.data(), address.size());
    // The length last: a reader sees it only with the bytes written.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(bytes), static_cast<LONG>(address.size()));
}

std::optional<std::string> OneCopy::firstAddress(std::chrono::milliseconds limit) const {
    if (names_->page == nullptr) {
        return std::nullopt;
    }
    auto* bytes = static_cast<char*>(names_->page);
    constexpr auto kStep = std::chrono::milliseconds(100);
    for (;;) {
        const LONG length =
            InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(bytes), 0, 0);
        if (length > 0 && static_cast<std::size_t>(length) <= kLongestAddress) {
            return std::string(bytes + sizeof(LONG), static_cast<std::size_t>(length));
        }
        // A limit of 0 still looks once. With 250 ms the looks come at about 0, 100, 200 and 300
        // ms, as the last step is not shortened.
        if (limit.count() <= 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kStep);
        limit -= kStep;
    }
}

} // namespace scorvane::platform
