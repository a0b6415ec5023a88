/*
 * Passes the arguments after the program name to projectIdentity and returns its status.
 */
#include <string>
#include <vector>

#include "tools/project_identity.h"

int main(int argc, char** argv) {
    return tools::projectIdentity(std::vector<std::string>(argv + 1, argv + argc));
}
