"""Runs programs in the guest for the host, any number at a time, over one virtio-serial port.

The agent is process 1: no command can kill it, and it reaps every orphan.
A frame is a kind (1 byte), a run's number and a length (4 bytes each, big-endian), then the payload.
src/qemu/agent_link.cpp is the host's side.

Each run has a control group of its own, which every process that it starts joins, also one that leaves its
session or renames itself: END kills them all, while KILL reaches the run's process group only.
"""

import fcntl
import os
import selectors
import signal
import struct
import time

HEADER = struct.Struct(">BII")
START, INPUT, CLOSE_INPUT, KILL, SET_CLOCK, POWER_OFF, END = range(1, 8)  # from the host
READY, STDOUT, STDERR, EXITED, FAILED = range(1, 6)  # to the host
CHUNK = 65536
GROUPS = "/sys/fs/cgroup"


def open_port():
    """Opens the machine's only port, which the kernel announces a moment after the driver has loaded."""
    while True:
        try:
            return os.open("/dev/" + os.listdir("/sys/class/virtio-ports")[0], os.O_RDWR)
        except (IndexError, OSError):
            time.sleep(0.05)


def power_off():
    try:
        os.kill(-1, signal.SIGTERM)
        for _ in range(40):
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                time.sleep(0.05)
    except OSError:
        pass  # Nothing is left to wait for.
    os.sync()
    with open("/proc/sysrq-trigger", "w") as trigger:
        trigger.write("o")
    time.sleep(60)


def join_group(group):
    """Without its group, END still reaches what stays in the run's session."""
    if group is None:
        return
    try:
        with open(group + "/cgroup.procs", "w") as procs:
            procs.write(str(os.getpid()))
    except OSError:
        pass


def end_group(group):
    try:
        with open(group + "/cgroup.kill", "w") as kill:
            kill.write("1")
        return
    except OSError:
        pass  # A kernel older than 5.14, or no group.
    for _ in range(10):
        try:
            with open(group + "/cgroup.procs") as procs:
                pids = [int(line) for line in procs]
        except OSError:
            return
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass  # Gone already.


def remove_group(group):
    try:
        os.rmdir(group)
        return True
    except OSError:
        return False  # Something still runs in it.


def end_session(leader):
    """What the run started in its own session and process group, which is all there is without groups."""
    for entry in os.listdir("/proc"):
        try:
            pid = int(entry)
            if pid != 1 and os.getsid(pid) == leader:
                os.kill(pid, signal.SIGKILL)
        except (ValueError, OSError):
            pass  # Not a process, or one that is gone.


def spawn(arguments, child_ends, group):
    """Starts the program in a new session and in `group`, which it joins before it runs, so that nothing it
    starts can be outside it. Fails as the program's own exec would have."""
    errors, error_writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        # Whatever happens, the child never returns into the agent.
        try:
            os.close(errors)
            join_group(group)
            os.setsid()
            for target, end in enumerate(child_ends):
                os.dup2(end, target)
            for number in (signal.SIGPIPE, signal.SIGXFSZ):
                signal.signal(number, signal.SIG_DFL)
            os.execvp(arguments[0], arguments)
        except Exception as error:
            os.write(error_writer, str(error).encode(errors="replace"))
        finally:
            os._exit(127)
    os.close(error_writer)
    with os.fdopen(errors, "rb") as reader:
        failure = reader.read()
    if failure:
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass  # The reaper was first.
        raise OSError(failure.decode(errors="replace"))
    return pid


class Run:
    """One started program and the agent's ends of its three pipes."""

    def __init__(self, number, arguments, group):
        self.number = number
        self.pending = bytearray()
        self.input_ended = False
        child_input, self.input = os.pipe()
        stdout, child_stdout = os.pipe()
        stderr, child_stderr = os.pipe()
        self.outputs = {stdout: STDOUT, stderr: STDERR}
        child_ends = (child_input, child_stdout, child_stderr)
        try:
            self.pid = spawn(arguments, child_ends, group)
        except (OSError, ValueError):
            for end in (self.input, stdout, stderr):
                os.close(end)
            raise
        finally:
            for end in child_ends:
                os.close(end)
        for end in (self.input, stdout, stderr):
            os.set_blocking(end, False)


class Agent:
    def __init__(self):
        self.port = open_port()
        self.received = bytearray()
        self.runs = {}
        # The groups of runs, also of those that have exited while something that they started lives on.
        self.groups = {}
        self.earlier_groups = set()
        self.made_groups = 0
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.port, selectors.EVENT_READ, self.read_port)
        self.wakeups, wakeup_writer = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        signal.set_wakeup_fd(wakeup_writer, warn_on_full_buffer=False)
        signal.signal(signal.SIGCHLD, lambda *_: None)
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        self.selector.register(self.wakeups, selectors.EVENT_READ, self.reap)

    def serve(self):
        self.send(READY, 0)
        while True:
            for key, _ in self.selector.select():
                # An earlier handler of this round may have closed the descriptor.
                if self.selector.get_map().get(key.fd) is key:
                    key.data()

    def send(self, kind, number, payload=b""):
        frame = memoryview(HEADER.pack(kind, number, len(payload)) + payload)
        while frame:
            frame = frame[os.write(self.port, frame) :]

    def read_port(self):
        data = os.read(self.port, CHUNK)
        if not data:
            power_off()  # The host is gone.
        self.received += data
        while len(self.received) >= HEADER.size:
            kind, number, length = HEADER.unpack_from(self.received)
            end = HEADER.size + length
            if len(self.received) < end:
                break
            payload = bytes(self.received[HEADER.size : end])
            del self.received[:end]
            self.handle(kind, number, payload)

    def handle(self, kind, number, payload):
        run = self.runs.get(number)
        if kind == START:
            self.start(number, payload.split(b"\0"))
        elif kind == SET_CLOCK:
            time.clock_settime(time.CLOCK_REALTIME, int(payload) / 1000)
        elif kind == POWER_OFF:
            power_off()
        elif run and kind == KILL:
            os.killpg(run.pid, signal.SIGKILL)
        elif kind == END:
            self.end(number)
        elif run and run.input is not None:
            run.pending += payload
            run.input_ended |= kind == CLOSE_INPUT
            if run.input not in self.selector.get_map():
                self.selector.register(run.input, selectors.EVENT_WRITE, lambda: self.feed(run))

    def start(self, number, arguments):
        self.remove_empty_groups()
        group = self.new_group(number)
        try:
            run = self.runs[number] = Run(number, arguments, group)
        except (OSError, ValueError) as error:
            self.send(FAILED, number, str(error).encode(errors="replace"))
            self.remove_empty_groups()
            return
        for pipe in run.outputs:
            self.selector.register(pipe, selectors.EVENT_READ, lambda pipe=pipe: self.forward(run, pipe, CHUNK))

    def end(self, number):
        """Kills all that the run started, wherever it went, even once the run itself has exited."""
        if number in self.groups:
            end_group(self.groups[number])
        if number in self.runs:
            end_session(self.runs[number].pid)

    def new_group(self, number):
        """A group of the run's own. A run may have the number of an earlier one, whose leftovers are not its
        own: that one's group is kept apart, to be removed once empty, and never ended for the new run."""
        earlier = self.groups.pop(number, None)
        if earlier:
            self.earlier_groups.add(earlier)
        while True:
            self.made_groups += 1
            group = f"{GROUPS}/run-{number}-{self.made_groups}"
            try:
                os.mkdir(group)
            except FileExistsError:
                continue  # Left by an earlier agent.
            except OSError:
                return None
            self.groups[number] = group
            return group

    def remove_empty_groups(self):
        for number, group in list(self.groups.items()):
            if number not in self.runs and remove_group(group):
                del self.groups[number]
        self.earlier_groups = {group for group in self.earlier_groups if not remove_group(group)}

    def feed(self, run):
        try:
            del run.pending[: os.write(run.input, run.pending[:CHUNK])]
        except BlockingIOError:
            return
        except BrokenPipeError:
            self.close_input(run)
            return
        if not run.pending and run.input_ended:
            self.close_input(run)
        elif not run.pending:
            self.selector.unregister(run.input)

    def close_input(self, run):
        if run.input is not None:
            if run.input in self.selector.get_map():
                self.selector.unregister(run.input)
            os.close(run.input)
            run.input = None

    def forward(self, run, pipe, size):
        """What a run's background children write after it has exited is read and dropped, so that they live on."""
        try:
            data = os.read(pipe, size)
        except BlockingIOError:
            return
        if not data:
            self.selector.unregister(pipe)
            os.close(pipe)
            del run.outputs[pipe]
        elif run.number in self.runs:
            self.send(run.outputs[pipe], run.number, data)

    def reap(self):
        os.read(self.wakeups, CHUNK)
        while True:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            run = next((run for run in self.runs.values() if run.pid == pid), None)
            if run:
                self.finish(run, os.waitstatus_to_exitcode(status))

    def finish(self, run, code):
        for pipe in list(run.outputs):
            self.forward(run, pipe, fcntl.fcntl(pipe, fcntl.F_GETPIPE_SZ))
        self.close_input(run)
        del self.runs[run.number]
        self.remove_empty_groups()
        self.send(EXITED, run.number, str(code if code >= 0 else 128 - code).encode())


Agent().serve()
