#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tolvane::test {

namespace fs = std::filesystem;

namespace {

// Write-protected folders would stop remove_all for a user without override rights.
void makeRemovable(const fs::path& root) {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

}  // namespace

TempDir::TempDir() {
    // create_directory fails on an existing name, so a fresh random name is ours alone.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("tolvane-test-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create temporary folder");
}

TempDir::~TempDir() {
    makeRemovable(m_path);
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

platform::Path TempDir::makeFile(const platform::Path& relative, std::string_view content) const {
    // Written with "/" in the tests; the system's own separator in the result.
    const fs::path full = (m_path / relative).make_preferred();
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot create test file");
    return full;
}

platform::Path TempDir::makeFolder(const platform::Path& relative) const {
    const fs::path full = (m_path / relative).make_preferred();
    fs::create_directories(full);
    return full;
}

}  // namespace tolvane::test
