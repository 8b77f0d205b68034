#!/usr/bin/python3
# The clerk's walks through veltra-host with the payments tabulation, under the X server that
# clerk_session.sh started: real keys and clicks (xdotool) at the places AT-SPI reports, the
# window's state read through AT-SPI, a picture of every step. Each walk waits for what it asserts
# with a bound and has a control, a case where the behaviour is right, which must pass too.
import os
import re
import signal
import socket
import sqlite3
import subprocess
import sys
import time

import pyatspi

W = os.environ["CLERK_WORK"]
B = os.environ["CLERK_BUILD"]
DB = os.environ["CLERK_DB"]
SHOTS = os.environ["CLERK_SHOTS"]
paso = [0]
fallas = []
procesos = []  # every program the walk started, ended by its own id at the end


class Falla(Exception):
    pass


def foto(nombre):
    paso[0] += 1
    subprocess.run(["import", "-window", "root", f"{SHOTS}/{paso[0]:02d}_{nombre}.png"], check=False)


def esperar(que, fn, limite=20.0):
    fin = time.monotonic() + limite
    ultimo = None
    while time.monotonic() < fin:
        try:
            v = fn()
            if v:
                return v
        except Exception as e:  # the tree changes under us: ask again
            ultimo = e
        time.sleep(0.05)
    raise Falla(f"{que}: no ocurrió en {limite:.0f} s" + (f" ({ultimo})" if ultimo else ""))


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def tecla(k):
    xdo("key", "--clearmodifiers", k)


def escribir(texto):
    xdo("type", "--clearmodifiers", texto)


def centro(a):
    e = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def clic(a):
    x, y = centro(a)
    xdo("mousemove", "--sync", str(x), str(y), "click", "1")


def estados(a):
    return a.getState()


def tiene(a, estado):
    return estados(a).contains(estado)


def hijos(a):
    try:
        a.clearCache()
    except Exception:
        pass
    for i in range(a.childCount):
        c = a.getChildAtIndex(i)
        if c is not None:
            yield c


def buscar(raiz, pred, tablas=False, tope=6000):
    cola = [raiz]
    vistos = 0
    while cola and vistos < tope:
        a = cola.pop(0)
        vistos += 1
        try:
            if pred(a):
                return a
            if not tablas and a.getRole() == pyatspi.ROLE_TABLE:
                continue
            cola.extend(hijos(a))
        except Exception:
            continue
    return None


def por(rol, nombre=None, descripcion=None, mostrando=True):
    def pred(a):
        if a.getRole() != rol:
            return False
        if nombre is not None and a.name != nombre:
            return False
        if descripcion is not None and a.description != descripcion:
            return False
        return not mostrando or tiene(a, pyatspi.STATE_SHOWING)

    return pred


def app_de(pid):
    escritorio = pyatspi.Registry.getDesktop(0)
    for a in hijos(escritorio):
        try:
            if a.get_process_id() == pid:
                return a
        except Exception:
            continue
    return None


def texto_de(a):
    try:
        t = a.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return a.name


def alertas(app):
    # the message boxes shown: windows of the program other than its forms, with their labels' text
    propias = ("VELTRA QBE", "Nuevo Mensaje", "VeltrA")
    out = []
    for v in hijos(app):
        if v.getRole() not in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) or not tiene(v, pyatspi.STATE_SHOWING):
            continue
        if v.getRole() == pyatspi.ROLE_DIALOG and (v.name or "").startswith(propias):
            continue
        etiquetas = []
        buscar(v, lambda a: a.getRole() == pyatspi.ROLE_LABEL and etiquetas.append(a.name) and False)
        out.append((v, "\n".join(e for e in etiquetas if e)))
    return out


def alerta(app):
    a = alertas(app)
    return a[-1] if a else None


def esperar_alerta(app, contiene, limite=20.0):
    return esperar(f"un mensaje con «{contiene}»",
                   lambda: next((r for r in alertas(app) if contiene in r[1]), None), limite)


def pestaña_actual(app):
    # Qt 6.4 marks the current tab of a tab bar focused, not selected
    lista = buscar(app, lambda a: a.getRole() == pyatspi.ROLE_PAGE_TAB_LIST and any(
        h.name == "Parámetros" for h in hijos(a)))
    if not lista:
        return None
    for h in hijos(lista):
        if tiene(h, pyatspi.STATE_FOCUSED) or tiene(h, pyatspi.STATE_SELECTED):
            return h.name
    return None


# ---- programs --------------------------------------------------------------------------------------


def arrancar_servidor():
    log = f"{W}/server.log"
    open(log, "w").close()
    p = subprocess.Popen([f"{B}/server/veltra-appserver", "serve", "--db", DB, "--alias", f"VELTRA={DB}",
                          "--listen", "127.0.0.1:0", "--files", f"{W}/files"],
                         stdout=open(log, "a"), stderr=subprocess.STDOUT)
    procesos.append(p)
    m = esperar("el servidor escucha", lambda: re.search(r"escuchando en (\S+)", open(log).read()), 30)
    return p, m.group(1).replace("http://", "")


def arrancar_host(direccion):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    env.pop("QT_ACCESSIBILITY", None)
    p = subprocess.Popen([f"{B}/apps/veltra-host", "--server", direccion, "--alias", "VELTRA", "--user",
                          "SUPERVIS", "--company", "1", "--password-file", f"{W}/password", "--modules",
                          f"{B}/modules", "--module", f"{B}/modules/libVNmVadar.so"],
                         env=env, stdout=open(f"{W}/host.log", "a"), stderr=subprocess.STDOUT)
    procesos.append(p)
    app = esperar("veltra-host en el bus de accesibilidad", lambda: app_de(p.pid), 30)
    esperar("la pestaña «Parámetros»", lambda: buscar(app, por(pyatspi.ROLE_PAGE_TAB, "Parámetros")), 30)
    # the host's window has the keyboard
    ventana = esperar("la ventana del anfitrión", lambda: buscar(app, por(pyatspi.ROLE_FRAME)))
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(p.pid), "--name", ".",
                    "windowactivate", "--sync"], check=False, timeout=20)
    return p, app, ventana


def paso_de(nombre, fn):
    try:
        fn()
        print(f"BIEN  {nombre}")
    except Exception as e:
        fallas.append(f"{nombre}: {e}")
        print(f"MAL   {nombre}: {e}")
        foto("falla_" + re.sub(r"\W+", "_", nombre)[:40])


# ---- walks -----------------------------------------------------------------------------------------


def alt_y_qbe(app):
    # control: a letter the form does not use opens the host's menu
    tecla("alt+i")
    esperar("el menú «Sesión» del anfitrión", lambda: buscar(app, por(pyatspi.ROLE_MENU_ITEM, "Conectar...")), 5)
    foto("alt_i_menu_sesion")
    tecla("Escape")
    esperar("el menú se cierra", lambda: not buscar(app, por(pyatspi.ROLE_MENU_ITEM, "Conectar...")), 5)
    # inside the form Alt+S is its "Selección", not the host's menu
    foco = buscar(app, por(pyatspi.ROLE_TEXT, "Fecha Inicial"))
    clic(foco)
    tecla("alt+s")
    esperar("el diálogo de selección con Alt+S", lambda: dialogo_qbe(app), 10)
    foto("alt_s_seleccion")


def dialogo_qbe(app):
    for v in hijos(app):
        if v.name.startswith("VELTRA QBE") and tiene(v, pyatspi.STATE_SHOWING):
            return v
    return None


def criterio_inmediato(app):
    d = esperar("el diálogo de selección", lambda: dialogo_qbe(app), 10)
    # control: the search box keeps what is typed at once
    buscar_edit = esperar("«Buscar»", lambda: buscar(d, lambda a: a.getRole() == pyatspi.ROLE_TEXT and
                                                      a.name.startswith("Buscar")))
    clic(buscar_edit)
    escribir("ident")
    esperar("«ident» en Buscar", lambda: texto_de(buscar_edit) == "ident", 5)
    tabla = esperar("la grilla de criterios", lambda: buscar(d, por(pyatspi.ROLE_TABLE), tablas=True))
    t = tabla.queryTable()
    celda = esperar("la celda del criterio", lambda: t.getAccessibleAt(0, 1))
    # the highlighted criterion cell: a click and the keys at once, as a clerk does
    clic(celda)
    escribir("80686981")
    leido = lambda: tabla.queryTable().getAccessibleAt(0, 1).name
    try:
        esperar("el criterio completo", lambda: leido() == "80686981", 5)
    finally:
        foto("criterio_tecleado")
    print(f"      criterio leído: {leido()!r}")
    tecla("ctrl+a")
    tecla("BackSpace")
    esperar("el criterio vacío", lambda: leido() == "", 5)
    tecla("Escape")
    esperar("el diálogo se cierra", lambda: not dialogo_qbe(app), 5)


def pagina_que_se_queda(app):
    # control: the form itself shows the employees page after the selection
    esperar("la página de empleados tras la selección", lambda: pestaña_actual(app) == "Empleados a Procesar", 5)
    clic(buscar(app, por(pyatspi.ROLE_PAGE_TAB, "Parámetros")))
    esperar("«Parámetros» elegida", lambda: pestaña_actual(app) == "Parámetros", 5)
    vaca = buscar(app, por(pyatspi.ROLE_CHECK_BOX, "Vacaciones"))
    clic(vaca)
    esperar("«Vacaciones» desmarcada", lambda: not tiene(vaca, pyatspi.STATE_CHECKED), 5)
    pre = buscar(app, por(pyatspi.ROLE_RADIO_BUTTON, "Prenómina"))
    clic(pre)
    esperar("«Prenómina» marcada", lambda: tiene(pre, pyatspi.STATE_CHECKED), 5)
    foto("pagina_que_se_queda")
    if pestaña_actual(app) != "Parámetros":
        raise Falla(f"la página cambió sola a «{pestaña_actual(app)}»")
    # a Tab and typing after "Fecha Inicial" land in "Fecha Final"
    inic = buscar(app, por(pyatspi.ROLE_TEXT, "Fecha Inicial"))
    fina = buscar(app, por(pyatspi.ROLE_TEXT, "Fecha Final"))
    # the form's own month typed again, after the final date was emptied
    desde, hasta = texto_de(inic), texto_de(fina)
    clic(fina)
    tecla("ctrl+a")
    tecla("BackSpace")
    clic(inic)
    tecla("ctrl+a")
    escribir(desde)
    tecla("Tab")
    esperar(f"la fecha final propuesta {hasta}", lambda: texto_de(fina) == hasta, 5)
    if pestaña_actual(app) != "Parámetros":
        raise Falla("la página cambió al salir de la fecha")
    # back as it was
    clic(vaca)
    esperar("«Vacaciones» marcada", lambda: tiene(vaca, pyatspi.STATE_CHECKED), 5)
    acu = buscar(app, por(pyatspi.ROLE_RADIO_BUTTON, "Acumulados"))
    clic(acu)
    esperar("«Acumulados» marcada", lambda: tiene(acu, pyatspi.STATE_CHECKED), 5)


def seleccionar_todo(app):
    clic(buscar(app, por(pyatspi.ROLE_TEXT, "Fecha Inicial")))
    tecla("alt+s")
    esperar("el diálogo de selección", lambda: dialogo_qbe(app), 10)
    tecla("Return")
    pregunta, _ = esperar_alerta(app, "Consulta Todos los Registros", 10)
    if pregunta.name == "Confirmación":
        raise Falla("la pregunta lleva el título «Confirmación»")
    tecla("alt+s")
    esperar("la selección con empleados",
            lambda: buscar(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL and
                           re.match(r"Nro\. Registros \( *[1-9]", a.name or "")), 30)
    foto("seleccion_todos")


def servidor_congelado(app, host, servidor):
    seleccionar_todo(app)
    def carpetas():
        return {os.path.join(r, d) for r, ds, _ in os.walk(f"{W}/files") for d in ds}

    antes = carpetas()
    aceptar = esperar("«Aceptar» de la forma", lambda: buscar(app, por(pyatspi.ROLE_PUSH_BUTTON, "Aceptar")), 5)
    # A slow server, so that the run lasts: it runs 10 ms in every 500 from the click on. The live
    # run's item count moves as the server reports, not only at its end.
    clic(aceptar)
    os.kill(servidor.pid, signal.SIGSTOP)
    cuentas = []
    cuenta = None
    inicio = time.monotonic()
    fin = inicio + 40
    cuando = []
    try:
        while time.monotonic() < fin and len(cuentas) < 3:
            os.kill(servidor.pid, signal.SIGCONT)
            time.sleep(0.01)
            os.kill(servidor.pid, signal.SIGSTOP)
            time.sleep(0.49)
            try:
                cuenta = cuenta or buscar(app, por(pyatspi.ROLE_LABEL, descripcion="Registros procesados"))
                m = re.match(r"(\d+) de (\d+)$", (cuenta.name if cuenta else "") or "")
            except Exception:  # the tree changes under us: ask again
                cuenta, m = None, None
            if m and 0 < int(m.group(1)) < int(m.group(2)) and (not cuentas or cuentas[-1] != m.group(0)):
                cuentas.append(m.group(0))
                cuando.append(time.monotonic() - inicio)
    finally:
        print(f"      cuentas vistas: {cuentas} a los {', '.join(f'{t:.1f}' for t in cuando)} s")
    foto("cuenta_avanza")
    if len(cuentas) < 3:
        raise Falla("la cuenta de registros no avanzó durante el proceso")
    # a count that moved only at a 10-second poll would take 20 s for three values
    if cuando[2] - cuando[0] > 6:
        raise Falla(f"la cuenta tardó {cuando[2] - cuando[0]:.1f} s en mostrar tres valores")
    # frozen inside the run: its workers are in their calls, the polls go on
    if not carpetas() - antes:
        raise Falla("el proceso no llegó al servidor")
    tiempo = esperar("«Tiempo Transcurrido» en la página de estadísticas",
                     lambda: buscar(app, por(pyatspi.ROLE_LABEL, descripcion="Tiempo Transcurrido")), 20)
    vistos = []

    def avanza(cuantos):
        def f():
            t = tiempo.name
            if not vistos or vistos[-1] != t:
                vistos.append(t)
            return len(vistos) >= cuantos
        return f

    try:
        esperar("el tiempo transcurrido avanza con el servidor congelado", avanza(4), 10)
    finally:
        foto("servidor_congelado")
        print(f"      tiempos vistos: {vistos}")
    # the host's menus answer meanwhile, whenever asked: a status poll is out each second, each
    # waiting on the frozen server
    demoras = []
    for _ in range(3):
        inicio = time.monotonic()
        tecla("alt+y")
        esperar("el menú «Ayuda»", lambda: buscar(app, por(pyatspi.ROLE_MENU_ITEM, "Acerca de")), 5)
        demoras.append(1000 * (time.monotonic() - inicio))
        tecla("Escape")
        esperar("el menú «Ayuda» se cierra", lambda: not buscar(app, por(pyatspi.ROLE_MENU_ITEM, "Acerca de")), 5)
        time.sleep(0.4)
    print(f"      el menú Ayuda abrió en {', '.join(f'{d:.0f}' for d in demoras)} ms")
    if max(demoras) > 200:
        raise Falla(f"el menú «Ayuda» tardó {max(demoras):.0f} ms")
    # control: "No" keeps the window and the run
    tecla("ctrl+q")
    esperar_alerta(app, "¿Desea cancelarlo y cerrar?", 10)
    foto("pregunta_cerrar")
    tecla("alt+n")
    esperar("la pregunta se cierra", lambda: not alerta(app), 5)
    if host.poll() is not None:
        raise Falla("«No» cerró el programa")
    if not buscar(app, por(pyatspi.ROLE_PAGE_TAB, "Parámetros")):
        raise Falla("«No» cerró la forma")
    esperar("el proceso sigue tras «No»: el tiempo transcurrido avanza", avanza(len(vistos) + 2), 10)
    if alerta(app):
        raise Falla(f"tras «No» apareció «{alerta(app)[1]}»")
    foto("no_sigue_el_proceso")
    # "Sí" closes within 5 s although the server is frozen
    tecla("ctrl+q")
    esperar_alerta(app, "¿Desea cancelarlo y cerrar?", 10)
    inicio = time.monotonic()
    tecla("alt+s")
    esperar_alerta(app, "Proceso Cancelado.", 5)
    llegada = time.monotonic() - inicio
    foto("proceso_cancelado_al_cerrar")
    tecla("Return")
    esperar("el programa se cierra", lambda: host.poll() is not None, 5)
    print(f"      «Sí» → mensaje en {1000 * llegada:.0f} ms")
    if llegada > 5:
        raise Falla(f"el mensaje tardó {llegada:.1f} s")


def correo_caido(app):
    # control: a run without mail ends well and offers its files
    seleccionar_unos(app)
    clic(buscar(app, por(pyatspi.ROLE_PUSH_BUTTON, "Aceptar")))
    esperar_alerta(app, "Proceso terminado", 60)
    _, texto = alerta(app)
    foto("proceso_sin_correo")
    if not texto.startswith("Proceso terminado Exitosamente"):
        raise Falla(f"el control sin correo terminó «{texto}»")
    tecla("Return")
    esperar_alerta(app, "¿Desea descargarlos?", 10)
    tecla("alt+n")
    esperar("la pregunta se cierra", lambda: not alerta(app), 5)
    # now mailing, with the company's mail server down
    seleccionar_unos(app)
    clic(buscar(app, por(pyatspi.ROLE_PAGE_TAB, "Parámetros")))
    correo = esperar("«Envía Correo»", lambda: buscar(app, por(pyatspi.ROLE_CHECK_BOX, "Envía Correo")))
    clic(correo)
    esperar("«Envía Correo» marcada", lambda: tiene(correo, pyatspi.STATE_CHECKED), 5)
    clic(buscar(app, por(pyatspi.ROLE_PUSH_BUTTON, "Aceptar")))
    mensaje = esperar("«Nuevo Mensaje»", lambda: next((v for v in hijos(app) if v.name == "Nuevo Mensaje"), None), 10)
    asunto = esperar("«Asunto»", lambda: buscar(mensaje, lambda a: a.getRole() == pyatspi.ROLE_TEXT), 5)
    clic(asunto)
    escribir("Desprendible")
    clic(buscar(mensaje, por(pyatspi.ROLE_PUSH_BUTTON, "Aceptar")))
    esperar_alerta(app, "Proceso terminado", 60)
    _, texto = alerta(app)
    foto("correo_caido")
    print(f"      resultado: {texto!r}")
    if not texto.startswith("Proceso terminado con errores."):
        raise Falla(f"un correo que no salió terminó «{texto}»")
    tecla("Return")
    esperar("la pregunta se cierra", lambda: not alerta(app), 5)
    errores = buscar(app, por(pyatspi.ROLE_PUSH_BUTTON, "Errores"))
    esperar("«Errores» habilitado", lambda: tiene(errores, pyatspi.STATE_ENABLED), 5)
    foto("errores_habilitado")


def seleccionar_unos(app):
    clic(buscar(app, por(pyatspi.ROLE_PAGE_TAB, "Parámetros")))
    clic(buscar(app, por(pyatspi.ROLE_TEXT, "Fecha Inicial")))
    tecla("alt+s")
    d = esperar("el diálogo de selección", lambda: dialogo_qbe(app), 10)
    tabla = esperar("la grilla de criterios", lambda: buscar(d, por(pyatspi.ROLE_TABLE), tablas=True))
    clic(tabla.queryTable().getAccessibleAt(0, 1))
    escribir(PRIMERO)
    esperar("el criterio", lambda: tabla.queryTable().getAccessibleAt(0, 1).name == PRIMERO, 5)
    tecla("Return")
    esperar("la selección de un empleado",
            lambda: buscar(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL and
                           re.match(r"Nro\. Registros \( *[1-9]", a.name or "")), 30)


def main():
    global PRIMERO
    con = sqlite3.connect(DB.replace("sqlite:", ""))
    PRIMERO = str(int(con.execute("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1 AND MAI_EMPL IS NOT NULL "
                                  "AND MAI_EMPL <> ''").fetchone()[0]))
    con.close()
    servidor, direccion = arrancar_servidor()
    host, app, _ = arrancar_host(direccion)
    foto("forma_abierta")
    paso_de("Alt+S es la selección de la forma", lambda: alt_y_qbe(app))
    paso_de("un criterio tecleado de una vez", lambda: criterio_inmediato(app))
    paso_de("la página elegida se queda", lambda: pagina_que_se_queda(app))
    paso_de("servidor congelado: el tiempo avanza y Sí cierra", lambda: servidor_congelado(app, host, servidor))
    if host.poll() is None:
        host.terminate()
        host.wait(10)
    os.kill(servidor.pid, signal.SIGCONT)
    servidor.terminate()
    servidor.wait(10)

    # the company's mail server: a port nobody listens on
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    puerto = s.getsockname()[1]
    s.close()
    con = sqlite3.connect(DB.replace("sqlite:", ""))
    con.execute("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = ?, USA_ETLS = 'N' WHERE COD_EMPR = 1",
                (puerto,))
    con.commit()
    con.close()
    servidor, direccion = arrancar_servidor()
    host, app, _ = arrancar_host(direccion)
    paso_de("correo caído: terminado con errores", lambda: correo_caido(app))
    host.terminate()
    host.wait(10)
    servidor.terminate()
    servidor.wait(10)
    if fallas:
        print("\n".join(["", "Fallas:"] + fallas))
        return 1
    return 0


def terminar():
    for p in reversed(procesos):
        if p.poll() is None:
            try:
                os.kill(p.pid, signal.SIGCONT)
                p.terminate()
                p.wait(10)
            except Exception:
                p.kill()


if __name__ == "__main__":
    try:
        rc = main()
    except Exception as e:
        print(f"La sesión no llegó a mirar: {e}")
        foto("sesion_interrumpida")
        rc = 1
    finally:
        terminar()
    sys.exit(rc)
