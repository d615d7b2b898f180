// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogFile.h"

#include "model/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {

void WriteLines(QFileDevice &file, const std::vector<std::string_view> &lines)
{
    std::string chunk;
    const auto flush = [&] {
        // A short write is followed by one that reports why it fell short.
        for (size_t done = 0; done < chunk.size();) {
            const qint64 written = file.write(chunk.data() + done, static_cast<qint64>(chunk.size() - done));
            if (written <= 0)
                throw tError("Stream write error: " + file.errorString().toStdString());
            done += static_cast<size_t>(written);
        }
        chunk.clear();
    };
    for (std::string_view line : lines) {
        chunk.append(line);
        chunk += "\r\n";
        if (chunk.size() >= 1 << 16)
            flush();
    }
    flush();
}

} // namespace

void WriteLogFile(const std::string &path, const std::vector<std::string_view> &lines)
{
    const QString name = QString::fromStdString(path);
    // A device or a pipe cannot be replaced: it is written as it is.
    if (const QFileInfo info(name); info.exists() && !info.isFile()) {
        QFile device(name);
        if (!device.open(QIODevice::WriteOnly))
            throw tError("Cannot create file \"" + path + "\". " + device.errorString().toStdString());
        WriteLines(device, lines);
        if (!device.flush())
            throw tError("Stream write error: " + device.errorString().toStdString());
        return;
    }
    // Written beside the file and renamed over it only when every byte is
    // down: a failure (a full disk, say) leaves the old file whole.
    QSaveFile file(name);
    // Unbuffered, so that every failed write shows at once instead of being
    // lost in a buffer's flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw tError("Cannot create file \"" + path + "\". " + file.errorString().toStdString());
    WriteLines(file, lines);
    if (!file.commit())
        throw tError("Stream write error: " + file.errorString().toStdString());
}
