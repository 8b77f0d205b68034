/* The host interface of the payments tabulation module ("Virevevo de Zevez", libVNmVadar.so).
 *
 * A host loads the library with dlopen, resolves the entry points below with dlsym, calls one of
 * the load functions once with the session and its task window, embeds the window whose handle it
 * gets back, tells the module the size available to it, and calls VOpUnLoadDll once before
 * dlclose. The server identity functions answer at any time, loaded or not.
 *
 * Threading: every entry point is called from the host's user-interface thread, the thread of its
 * QApplication; the module does no locking. The load needs a QApplication in the host: without
 * one it writes a message to the standard error and answers 0.
 *
 * How the module's platform types are carried here:
 * - Window handles are 64-bit (VnmWindowHandle): an X11 window id under the xcb platform, the
 *   window's own identifier (QWidget::winId) under any other. The module's original 32-bit handles
 *   are widened to this type; in-process, QWidget::find(handle) gives the widget behind one.
 * - The W family takes null-terminated UTF-16 strings (const char16_t*), owned by the caller; a
 *   null pointer reads as an empty text.
 * - The plain family takes counted wide strings in the COM BSTR layout: the pointer addresses the
 *   first UTF-16 unit, a 32-bit length in bytes sits just before it, and a null unit follows the
 *   text. A null VnmBstr is the empty text. VnmSysAllocString and VnmSysAllocStringLen make them,
 *   VnmSysFreeString releases them; the get* functions of the plain family answer a new VnmBstr
 *   that the caller releases with VnmSysFreeString, as COM would have it.
 * - There is one C calling convention on this platform; both families use it.
 */
#ifndef VNMVADAR_MODULE_H
#define VNMVADAR_MODULE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t VnmWindowHandle;
typedef char16_t* VnmBstr;

/* ---- counted wide strings ---- */

/* A new counted string holding `units` UTF-16 units from `text` (zeros when text is null); null
 * when memory runs out. */
static inline VnmBstr VnmSysAllocStringLen(const char16_t* text, uint32_t units) {
    if (units > (UINT32_MAX - 6) / 2) return NULL;
    uint32_t bytes = units * 2u;
    char* block = (char*)malloc((size_t)bytes + 6u);
    if (!block) return NULL;
    memcpy(block, &bytes, 4);
    VnmBstr s = (VnmBstr)(block + 4);
    if (text)
        memcpy(s, text, bytes);
    else
        memset(s, 0, bytes);
    s[units] = 0;
    return s;
}

/* The length of a null-terminated UTF-16 text, in units. */
static inline uint32_t VnmWcsLen(const char16_t* text) {
    uint32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

/* A new counted string with a copy of the null-terminated `text`; null for a null text. */
static inline VnmBstr VnmSysAllocString(const char16_t* text) {
    return text ? VnmSysAllocStringLen(text, VnmWcsLen(text)) : NULL;
}

/* The length of a counted string in UTF-16 units; 0 for a null one. */
static inline uint32_t VnmSysStringLen(const VnmBstr s) {
    uint32_t bytes = 0;
    if (s) memcpy(&bytes, (const char*)s - 4, 4);
    return bytes / 2u;
}

/* Releases a counted string made by the functions above or answered by the module; null is
 * ignored. */
static inline void VnmSysFreeString(VnmBstr s) {
    if (s) free((char*)s - 4);
}

/* ---- the module's entry points ---- */

/* Load: stores the session, creates the module's objects and answers the handle of its main form
 * (0 when the load failed; the module has then told the user why). pStParEmp is the company code
 * followed by the user-type letter and the permission letters; pStParHpv the hyperlink parameter;
 * pStParVers the client version and date separated by ";". */
VnmWindowHandle VOpLoadDllW(VnmWindowHandle pHandle, const char16_t* pStProtocolo,
                            const char16_t* pStAliasCnx, const char16_t* pStServer, const char16_t* pStParUsu,
                            const char16_t* pStParPas, const char16_t* pStParEmp, const char16_t* pStParHpv,
                            const char16_t* pStParVers);
VnmWindowHandle VOpLoadDll(VnmWindowHandle pHandle, const VnmBstr pStProtocolo, const VnmBstr pStAliasCnx,
                           const VnmBstr pStServer, const VnmBstr pStParUsu, const VnmBstr pStParPas,
                           const VnmBstr pStParEmp, const VnmBstr pStParHpv, const VnmBstr pStParVers);
/* Closes the main form (which tells the server that the program ends) and frees the module's
 * objects. A second call, or one without a load, does nothing. */
void VOpUnLoadDll(void);

/* Size limits of the main form: maximum height Alto - 18, maximum width Ancho - 2. */
void CambiarAltura(int32_t Alto);
void CambiarTamano(int32_t Alto, int32_t Ancho);
/* The same with decimal whole numbers as text; any other text does nothing. */
void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho);

/* The bridge's class identifier, programmatic identifier and public key token; the caller
 * releases the answer with VnmSysFreeString. */
VnmBstr getServerGuidNet(void);
VnmBstr getServerNameNet(void);
VnmBstr getServerPublicT(void);
/* The same texts: pWcValue gets the module's own null-terminated copy, valid while the library
 * stays loaded; the caller never frees it. */
void getServerGuidNetW(const char16_t** pWcValue);
void getServerNameNetW(const char16_t** pWcValue);
void getServerPublicTW(const char16_t** pWcValue);

/* The entry points' types, for dlsym. */
typedef VnmWindowHandle (*VOpLoadDllW_t)(VnmWindowHandle, const char16_t*, const char16_t*, const char16_t*,
                                         const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                         const char16_t*);
typedef VnmWindowHandle (*VOpLoadDll_t)(VnmWindowHandle, const VnmBstr, const VnmBstr, const VnmBstr,
                                        const VnmBstr, const VnmBstr, const VnmBstr, const VnmBstr,
                                        const VnmBstr);
typedef void (*VOpUnLoadDll_t)(void);
typedef void (*CambiarAltura_t)(int32_t);
typedef void (*CambiarTamano_t)(int32_t, int32_t);
typedef void (*CambiarTamanoW_t)(const char16_t*, const char16_t*);
typedef VnmBstr (*getServerText_t)(void);
typedef void (*getServerTextW_t)(const char16_t**);

#ifdef __cplusplus
}
#endif

#endif /* VNMVADAR_MODULE_H */
