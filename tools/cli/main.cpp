#include <csignal>
#include <string>
#include <vector>

#include "tools/project_identity.h"

int main(int argc, char** argv) {
    // Over a file-size limit a write fails with an error the tool reports (and undoes), rather
    // than ending the process half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    return tools::projectIdentity(std::vector<std::string>(argv + 1, argv + argc));
}
