/*
 * Builds the texts of the window's boxes from a target path or a failure; only the failure's kind
 * and target path shape the text.
 */
#include "extract/window_box_text.h"

wxString OverwriteQuestionText(const wxString& targetPath) {
    return "File '" + targetPath + "' already exists. Overwrite?";
}

wxString FailureBoxText(const PassFailure& failure) {
    switch (failure.kind) {
    case FailureKind::openArchive:
        return "Failed to open the Zip archive";
    case FailureKind::readArchive:
        return "Failed to read the Zip archive";
    case FailureKind::createDirectory:
        return "Failed to create directory '" + failure.targetPath + "'!";
    case FailureKind::openFile:
        // No closing quote, here and below: the window's texts stand as they always have.
        return "Failed to open file '" + failure.targetPath;
    // Every entry-level failure falls through to the one extraction text, so the box names the
    // file but not the stage that failed.
    case FailureKind::password:
    case FailureKind::openEntry:
    case FailureKind::readEntry:
    case FailureKind::writeFile:
    case FailureKind::checkEntry:
    case FailureKind::finishFile:
        break;
    }
    return "Failed to extract file '" + failure.targetPath;
}
