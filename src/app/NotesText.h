#pragma once

#include <QString>

// The help text of the "notes" tab.
QString NotesText();
