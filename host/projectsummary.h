// What `kxhost check` prints about a project.
#pragma once

#include "host/project.h"

#include <ostream>

void describeProject(const Project& project, std::ostream& out);
