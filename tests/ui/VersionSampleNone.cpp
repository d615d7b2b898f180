// SPDX-License-Identifier: GPL-3.0-or-later
// A program without a version record.
int main() { return 0; }
