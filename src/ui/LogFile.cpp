// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogFile.h"

#include "model/Error.h"
#include "model/StringFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

void WriteLogFile(const std::string &path, const std::vector<std::string_view> &lines)
{
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw tError(StringFormat("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
    bool ok = true;
    for (std::string_view line : lines) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
        ok = ok && std::fwrite("\r\n", 1, 2, file.get()) == 2;
        if (!ok)
            break;
    }
    ok = ok && std::fflush(file.get()) == 0;
    if (std::fclose(file.release()) != 0)
        ok = false;
    if (!ok)
        throw tError("Stream write error");
}
