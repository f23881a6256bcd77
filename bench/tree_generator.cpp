// Makes a tree of empty files for the benchmarks:
//   tolvane_tree_gen ROOT FILES FOLDERS
// FOLDERS folders two levels deep (about sqrt(FOLDERS) per level), the files
// spread evenly over them. Every 10th file carries DOS flags in
// user.DOSATTRIB, as Samba would leave them, so attribute reads do real work.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROOT FILES FOLDERS\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const long files = std::atol(argv[2]);
    const long folders = std::max(1L, std::atol(argv[3]));
    const long perLevel = std::max(1L, static_cast<long>(std::ceil(std::sqrt(static_cast<double>(folders)))));

    ::mkdir(root.c_str(), 0755);
    std::vector<std::string> leaves;
    for (long top = 0; top < perLevel && static_cast<long>(leaves.size()) < folders; ++top) {
        const std::string upper = root + "/ordner" + std::to_string(top);
        ::mkdir(upper.c_str(), 0755);
        leaves.push_back(upper);
        for (long sub = 0; sub + 1 < perLevel && static_cast<long>(leaves.size()) < folders; ++sub) {
            const std::string lower = upper + "/unter" + std::to_string(sub);
            ::mkdir(lower.c_str(), 0755);
            leaves.push_back(lower);
        }
    }
    // "0x22" as Samba's old text form: hidden and archive.
    static const char kFlags[] = "0x22";
    for (long i = 0; i < files; ++i) {
        const std::string path =
            leaves[static_cast<std::size_t>(i) % leaves.size()] + "/datei" + std::to_string(i) + ".txt";
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        if (i % 10 == 0)
            ::fsetxattr(fd, "user.DOSATTRIB", kFlags, sizeof kFlags - 1, 0);
        ::close(fd);
    }
    std::printf("%ld files in %zu folders under %s\n", files, leaves.size(), root.c_str());
    return 0;
}
