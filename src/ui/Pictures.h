// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own drawings, made at the size and screen scale asked for.
namespace pictures {
// Three overlapping drops: yellow, red and cyan.
QIcon WindowIcon();
// A snail, for the long-running search button.
QPixmap Snail(int height, qreal devicePixelRatio);
// A red octagonal stop sign lettered STOP.
QPixmap StopSign(int size, qreal devicePixelRatio);
} // namespace pictures
