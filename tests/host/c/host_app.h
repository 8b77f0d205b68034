/* What a C host test needs from Qt, behind C functions: the host's application object and a
 * look at the window behind a handle. The module itself is reached only through its exports.
 * Main thread only. */
#ifndef VNM_TEST_HOST_APP_H
#define VNM_TEST_HOST_APP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Creates the QApplication (the platform comes from QT_QPA_PLATFORM). */
void vnm_test_app_create(int* argc, char** argv);
void vnm_test_app_destroy(void);
/* Lets pending events run. */
void vnm_test_app_process_events(void);
/* 1 when the handle names a widget of this process, 0 otherwise. */
int vnm_test_window_exists(uint64_t handle);
/* 1 when that widget is visible. */
int vnm_test_window_visible(uint64_t handle);
/* The widget's maximum height and width; 0 when there is no widget behind the handle. */
int vnm_test_window_max_size(uint64_t handle, int* height, int* width);

#ifdef __cplusplus
}
#endif

#endif
