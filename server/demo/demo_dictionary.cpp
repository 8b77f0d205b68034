/*
 * Fills the demo's language tables. A fixed table of Spanish texts, field names and control names,
 * each with its English wording, is built once in memory; the insert function walks it in order
 * and turns each entry into a numbered GN_DICCI row. Around that it writes the two GN_IDIOM
 * language rows first and the single GN_WEBSE service row last, so later rows refer to languages
 * already handed over. Each row ends with the same audit triple, passed in by the caller. Nothing
 * here commits or catches, so an error from an insert reaches the caller and the remaining tables
 * are not attempted.
 */
#include "server/demo/demo_dictionary.h"

#include "server/demo/batch_insert.h"

namespace veltra::demo {

// The kind decides what `original` holds: for "texto" the Spanish text itself, for "campo" a
// database field name, for "etiqueta" the name of a control. One caption can therefore be reached
// in several ways: "Código", COD_PROT and LblCodProt all give "Code". The reverse does not hold,
// since "Actualizar" and "Refrescar" both become "Refresh", so an English text does not lead back
// to one original.
const QList<DictionaryEntry>& englishDictionary() {
    // Built on the first call and kept until the program ends; the language makes that first
    // initialisation thread-safe. The entries hold bare pointers, which is sound because they
    // point at string literals; text built at run time would need storage that lives as long.
    // Position matters: the insert numbers entries by their place here, so a new entry in the
    // middle renumbers all that follow. An ampersand marks the access key and may move to another
    // letter, as in "Ay&uda" and "&Help", and forms with and without it are separate entries
    // ("Aceptar", "&Aceptar").
    static const QList<DictionaryEntry> entries = {
        // the payments tabulation form
        {"texto", "Parámetros", "Parameters"},
        {"texto", "Fecha Inicial", "Initial Date"},
        {"texto", "Fecha Final", "Final Date"},
        {"texto", "Tipos de Nómina", "Payroll Types"},
        {"texto", "Normal", "Regular"},
        {"texto", "Vacaciones", "Vacation"},
        {"texto", "Definitiva", "Final Settlement"},
        {"texto", "Adicional", "Additional"},
        {"texto", "Cesantías", "Severance"},
        {"texto", "Primas Extralegales", "Non-statutory Bonuses"},
        {"texto", "Extranómina", "Off-payroll"},
        {"texto", "Primas", "Bonuses"},
        {"texto", "Fuente de Datos", "Data Source"},
        {"texto", "Prenómina", "Pre-payroll"},
        {"texto", "Acumulados", "Accumulated"},
        {"texto", "Opciones", "Options"},
        {"texto", "Envía Correo", "Send Mail"},
        {"texto", "Calcula Salario por Dia", "Compute Daily Salary"},
        {"texto", "Prototipo para Excluir Conceptos", "Prototype to Exclude Concepts"},
        {"texto", "Código", "Code"},
        {"texto", "Nombre", "Name"},
        {"texto", "Lista de Prototipos", "Prototype List"},
        {"texto", "Simular Self Services", "Simulate Self Services"},
        {"texto", "Empleados a Procesar", "Employees to Process"},
        {"texto", "Nro. Registros ( 0 )", "No. of Records ( 0 )"},
        {"texto", "Parametrizacion SW", "Web Service Settings"},
        {"texto", "Servicio Web", "Web Service"},
        {"texto", "URL servicio desprendibles", "Pay statement service URL"},
        {"texto", "Guardar", "Save"},
        {"texto", "Probar Conexión", "Test Connection"},
        {"texto", "Estadísticas del Proceso", "Process Statistics"},
        {"texto", "Procesando...", "Processing..."},
        {"texto", "Último Registro Procesado:", "Last Record Processed:"},
        {"texto", "Tiempo Transcurrido:", "Elapsed Time:"},
        {"texto", "0 de 0", "0 of 0"},
        {"texto", "Actualizar", "Refresh"},
        {"texto", "Cancelar", "Cancel"},
        {"texto", "&Errores", "&Errors"},
        {"texto", "Inconsistencias Virevevo de Zevez", "Virevevo de Zevez Inconsistencies"},
        // the form's messages and pickers
        {"texto", "Debe seleccionar por lo menos un tipo de nómina...",
         "Select at least one payroll type..."},
        {"texto", "No ingresado el rango de fechas...", "The date range has not been entered..."},
        {"texto", "Inconsistencia en el formato de las fechas...", "The dates are not well formed..."},
        {"texto", "Formato de fecha no válido...", "Invalid date format..."},
        {"texto", "Proceso Cancelado.", "Process Cancelled."},
        {"texto", "Proceso terminado con errores", "Process finished with errors"},
        {"texto", "Proceso terminado con exito", "Process finished successfully"},
        {"texto", "Se han generado archivos en el servidor.¿Desea descargarlos?",
         "Files have been generated on the server. Do you want to download them?"},
        {"texto", "Seleccione el directorio", "Select the folder"},
        {"texto", "Descarga Terminada.", "Download finished."},
        {"texto", "Descarga Cancelada", "Download cancelled"},
        {"texto", "No se guardan PDFs en forma local", "No PDFs are kept locally"},
        {"texto", "URL guardada", "URL saved"},
        {"texto", "Conexión OK", "Connection OK"},
        // the mail text dialog
        {"texto", "Nuevo Mensaje", "New Message"},
        {"texto", "Asunto", "Subject"},
        {"texto", "Mensaje", "Message"},
        {"texto", "Aceptar", "Accept"},
        {"texto", "No ha ingresado un asunto válido...", "No valid subject has been entered..."},
        // the process form base and its option dialog
        {"texto", "Notas Veltra", "Veltra Notes"},
        {"texto", "Acerca de VeltrA", "About VeltrA"},
        {"texto", "&Selección", "&Selection"},
        {"texto", "Selección y ordenamientos", "Selection and sorting"},
        {"texto", "&Aceptar", "&Accept"},
        {"texto", "Aceptar proceso", "Accept process"},
        {"texto", "&Cancelar", "&Cancel"},
        {"texto", "Ay&uda", "&Help"},
        {"texto", "E&xportar Datos", "E&xport Data"},
        {"texto", "&Texto", "&Text"},
        {"texto", "&Parámetros", "&Parameters"},
        {"texto", "Librerías Vinculadas", "Linked Libraries"},
        {"texto", "VeltrA - Exportar", "VeltrA - Export"},
        {"texto", "Seleccione una opción", "Select an option"},
        {"texto", "Primer Registro", "First Record"},
        {"texto", "Anterior", "Previous"},
        {"texto", "Siguiente", "Next"},
        {"texto", "Último Registro", "Last Record"},
        {"texto", "Insertar", "Insert"},
        {"texto", "Borrar", "Delete"},
        {"texto", "Editar", "Edit"},
        {"texto", "Aplicar", "Apply"},
        {"texto", "Refrescar", "Refresh"},
        {"texto", "Aplicar Cambios", "Apply Changes"},
        {"texto", "Cancelar Cambios", "Cancel Changes"},
        // the data module's display labels (plain-text pass)
        {"texto", "Empresa", "Company"},
        {"texto", "Identificación", "Identification"},
        {"texto", "Nombres", "First Names"},
        {"texto", "Apellidos", "Last Names"},
        {"texto", "Contrato", "Contract"},
        {"texto", "Indicador de Actividad", "Activity Indicator"},
        {"texto", "Clase Nómina", "Payroll Class"},
        {"texto", "Centro de Costos", "Cost Centre"},
        {"texto", "Centro de Pago", "Payment Centre"},
        {"texto", "Grupo Prototipos", "Prototype Group"},
        {"texto", "Sueldo Básico", "Basic Salary"},
        {"texto", "Concepto Fijo 1", "Fixed Concept 1"},
        {"texto", "Concepto Fijo 2", "Fixed Concept 2"},
        {"texto", "Concepto Fijo 3", "Fixed Concept 3"},
        {"texto", "Código Interno", "Internal Code"},
        {"texto", "Cargo", "Position"},
        {"texto", "Nombre Cargo", "Position Name"},
        {"texto", "Dependencia", "Department"},
        {"texto", "Estado", "Status"},
        {"texto", "Usuario", "User"},
        {"texto", "Hora", "Time"},
        {"texto", "Nivel 1", "Level 1"},
        {"texto", "Nivel 2", "Level 2"},
        {"texto", "Nivel 3", "Level 3"},
        {"texto", "Nivel 4", "Level 4"},
        {"texto", "Nivel 5", "Level 5"},
        {"texto", "Nivel 6", "Level 6"},
        {"texto", "Nivel 7", "Level 7"},
        {"texto", "Tipo Salario", "Salary Type"},
        {"texto", "Fecha Ingreso", "Hire Date"},
        {"texto", "Doc. Id.", "ID Doc."},
        // the same fields by name (field pass: display labels and the labels bound to them)
        {"campo", "COD_EMPR", "Company"},
        {"campo", "COD_EMPL", "Identification"},
        {"campo", "NOM_EMPL", "First Names"},
        {"campo", "APE_EMPL", "Last Names"},
        {"campo", "NRO_CONT", "Contract"},
        {"campo", "IND_ACTI", "Activity Indicator"},
        {"campo", "COD_TNOM", "Payroll Class"},
        {"campo", "COD_CCOS", "Cost Centre"},
        {"campo", "COD_CENP", "Payment Centre"},
        {"campo", "COD_GPRO", "Prototype Group"},
        {"campo", "SUE_BASI", "Basic Salary"},
        {"campo", "CON_FIJ1", "Fixed Concept 1"},
        {"campo", "CON_FIJ2", "Fixed Concept 2"},
        {"campo", "CON_FIJ3", "Fixed Concept 3"},
        {"campo", "COD_INTE", "Internal Code"},
        {"campo", "COD_CARG", "Position"},
        {"campo", "NOM_CARG", "Position Name"},
        {"campo", "RMT_NIVE", "Department"},
        {"campo", "ACT_ESTA", "Status"},
        {"campo", "ACT_USUA", "User"},
        {"campo", "ACT_HORA", "Time"},
        {"campo", "COD_NIV1", "Level 1"},
        {"campo", "COD_NIV2", "Level 2"},
        {"campo", "COD_NIV3", "Level 3"},
        {"campo", "COD_NIV4", "Level 4"},
        {"campo", "COD_NIV5", "Level 5"},
        {"campo", "COD_NIV6", "Level 6"},
        {"campo", "COD_NIV7", "Level 7"},
        {"campo", "TIP_SALA", "Salary Type"},
        {"campo", "FEC_INGR", "Hire Date"},
        {"campo", "REL_EMPL", "ID Doc."},
        {"campo", "COD_PROT", "Code"},
        {"campo", "NOM_PROT", "Name"},
        // labels of registered controls
        {"etiqueta", "LblCodProt", "Code"},
        {"etiqueta", "LblNomProt", "Name"},
    };
    // A reference to the static list, so callers may keep it or iterate over it without copying
    // and without owning it.
    return entries;
}

// Writes three tables in turn, each through its own batch that is flushed before the next one
// starts. `audit` is appended to the values of each row, so it must hold exactly three values in
// the order of the last three columns; another length would leave the row out of step with its
// column list.
void insertDemoLanguages(db::Connection& c, const QVariantList& audit) {
    // The column list fixes the order of the values in each row below: two of its own, then the
    // three from `audit`, five in all.
    BatchInsert idiom(c, QStringLiteral("GN_IDIOM"),
                      {"COD_LANG", "NOM_LANG", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    // Spanish gets a language row but no dictionary rows, because the "texto" originals are
    // already Spanish. QVariant reads a plain char literal as UTF-8, so the ñ survives as long as
    // this source is saved in that encoding.
    idiom.add(QVariantList{kSpanish, "Español"} + audit);
    idiom.add(QVariantList{kEnglish, "English"} + audit);
    // Flushed before the dictionary starts, since its rows carry the code of the English language
    // written here.
    idiom.flush();

    // Nine columns: six values per entry plus the audit triple. TIP_ENTR takes the entry's kind,
    // so ORI_TEXT can hold a text, a field name or a control name.
    BatchInsert dicci(c, QStringLiteral("GN_DICCI"),
                      {"COD_LANG", "COD_PROG", "TIP_ENTR", "NUM_ENTR", "ORI_TEXT", "TRA_TEXT", "ACT_USUA",
                       "ACT_HORA", "ACT_ESTA"});
    // One counter for the whole dictionary; it does not restart when the kind changes.
    int n = 0;
    // The counter is raised before use, so "Parámetros" gets NUM_ENTR 1 and "Fecha Inicial" gets
    // 2. The texts are decoded explicitly as UTF-8: read as Latin-1, "Parámetros" would be stored
    // as "ParÃ¡metros" and would no longer equal the caption it stands for.
    for (const DictionaryEntry& e : englishDictionary())
        dicci.add(QVariantList{kEnglish, kDictionaryProgram, QString::fromUtf8(e.kind), ++n,
                               QString::fromUtf8(e.original), QString::fromUtf8(e.translation)} +
                  audit);
    dicci.flush();

    // Seven columns: four values and the audit triple. The address column gets the path constant
    // unchanged, with no host added here.
    BatchInsert webse(c, QStringLiteral("GN_WEBSE"),
                      {"COD_WEBS", "TIP_SERV", "WES_URLU", "DES_WEBS", "ACT_USUA", "ACT_HORA", "ACT_ESTA"});
    webse.add(QVariantList{1, "EML", kTranslationServicePath, "Servicio de traducción"} + audit);
    webse.flush();
}

}  // namespace veltra::demo
