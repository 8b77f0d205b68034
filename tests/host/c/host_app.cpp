/*
 * Holds one Qt application object and looks up widgets by window handle behind plain C functions.
 * Each window query resolves its handle afresh, so a destroyed widget gives 0 instead of a stale
 * pointer.
 */
#include "host_app.h"

#include <QApplication>
#include <QWidget>

namespace {
QApplication* g_app = nullptr;

QWidget* widgetOf(uint64_t handle) {
    return handle ? QWidget::find(WId(handle)) : nullptr;
}
}  // namespace

extern "C" {

void vnm_test_app_create(int* argc, char** argv) {
    // A second create keeps the existing object, since Qt allows one per process.
    if (!g_app) g_app = new QApplication(*argc, argv);
}

void vnm_test_app_destroy(void) {
    delete g_app;
    g_app = nullptr;
}

void vnm_test_app_process_events(void) {
    QCoreApplication::processEvents();
}

int vnm_test_window_exists(uint64_t handle) {
    return widgetOf(handle) != nullptr;
}

int vnm_test_window_visible(uint64_t handle) {
    QWidget* w = widgetOf(handle);
    return w && w->isVisible();
}

int vnm_test_window_max_size(uint64_t handle, int* height, int* width) {
    QWidget* w = widgetOf(handle);
    if (!w) return 0;
    *height = w->maximumHeight();
    *width = w->maximumWidth();
    return 1;
}
}
