# Starts whatever part of the desktop is not running yet, and leaves the ready marker once VNC accepts viewers.
export DISPLAY=:1

# start PROGRAM ARGUMENT... starts it unless it runs, and leaves its process id in $pid.
start() {
  pid=$(pidof -s "$1") && return
  nohup "$@" >"/tmp/$(echo "$1" | tr X x).log" 2>&1 &
  pid=$!
}

# await COMMAND... repeats the command until it succeeds, and gives up when the program in $pid has ended.
await() {
  until "$@" >/dev/null 2>&1; do
    kill -0 "$pid" || exit 1
    sleep 0.2
  done
}

vnc_listens() {
  ss -Hltn 'sport = :5900' | grep -q .
}

start Xvfb :1 -ac -screen 0 1280x800x24 -nolisten tcp -noreset
await xdotool getdisplaygeometry
start openbox
await xdotool get_num_desktops
start x11vnc -localhost -forever -shared -rfbport 5900
await vnc_listens
touch /tmp/.tavix-desktop-ready
