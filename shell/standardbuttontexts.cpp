// The texts of Qt's standard buttons (the OK and Cancel of a dialog's button box, the OK of a
// message box) are Qt's own, looked up in the context QPlatformTheme. Marked here so that the
// project's catalogues carry them, without Qt's separate translation package.
#include <QtGlobal>

namespace {
[[maybe_unused]] const char *const standardButtonTexts[] = {
    QT_TRANSLATE_NOOP("QPlatformTheme", "OK"),    QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Close"), QT_TRANSLATE_NOOP("QPlatformTheme", "Yes"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "No"),
};
} // namespace
