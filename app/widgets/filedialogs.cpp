// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/filedialogs.h"

#include <QFileDialog>

namespace FileDialogs {
namespace {

// Answers a file request with the installed function or, while none is set, builds a QFileDialog
// from the request, runs it modally and returns the first path chosen.
Handler &handler()
{
    static Handler installed;
    return installed;
}

} // namespace

QString ask(QWidget *parent, const Request &request)
{
    if (handler())
        return handler()(parent, request);
    QFileDialog dialog(parent, request.caption, request.directory, request.filter);
    if (request.mode == Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet, which ExistingFile below refuses.
        dialog.setFileMode(QFileDialog::AnyFile);
        // Saves here append; the platform's "replace?" question would be misleading.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setOption(QFileDialog::HideNameFilterDetails, !request.showFilterPatterns);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // Acceptance without a file counts as Cancel too, so constFirst() is not reached with an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}

} // namespace FileDialogs
