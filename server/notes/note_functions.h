// The notes' functions of the Generic dispatch:
// - "NumeroNota" [form] -> [number]: the next note number of the form, issued atomically;
// - "EnviarMailNota" [form, number, files, short date format, long time format] -> [stage,
//   error class]: mails the note's alert (see note_mail.h). files is an array of [path, bytes]
//   pairs, the contents of the note's attached files read on the user's machine. Stage "OK"
//   sent, "NADA" nothing to send; on failure (answer 1, the error text) "CONFIGURACION",
//   "CONEXION" or "ENVIO".
// Register before the server starts.
#pragma once

#include "server/notes/note_mail.h"

namespace veltra::server {

class AppServer;

namespace notes {

void registerNoteFunctions(AppServer& server, NoteMailSettings settings = {});

}  // namespace notes
}  // namespace veltra::server
