// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;

/// Gives the running program its name, version, desktop entry and icon.
void describeApplication(QApplication &application);
