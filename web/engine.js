// The page's side of its engine (worker.js, a Web Worker): the programs'
// long work, listing, comparing, making and dumping, runs there while this
// thread only draws. Each request names a lane; a newer request of a lane
// cancels the older one: one still waiting is dropped, and one running is
// stopped by ending the Worker (the one honest way to stop a WebAssembly
// call in progress) and starting another, which the requests waiting in
// other lanes then go to. A cancelled request gives null.
export function createEngine(url = "worker.js") {
  let worker = null, running = null, waiting = [], count = 0, watcher = () => {};

  function start() {
    worker = new Worker(url);
    worker.addEventListener("message", (event) => answered(event.data));
    // An error the Worker could not catch (it could not even start): the
    // request running fails, and a new Worker takes the rest.
    worker.addEventListener("error", (event) => {
      event.preventDefault();
      answered({id: running === null ? 0 : running.id, failure: event.message || "the engine could not start", broken: true});
    });
  }

  function restart() {
    worker.terminate();
    start();
  }

  // Sends the next request waiting, when none is running.
  function next() {
    if (running !== null) return;
    if (waiting.length === 0) {
      watcher(null);
      return;
    }
    running = waiting.shift();
    watcher(running.lane);
    worker.postMessage({id: running.id, task: running.task, input: running.input});
  }

  function answered({id, output, failure, broken}) {
    if (running === null || running.id !== id) return;
    const request = running;
    running = null;
    if (broken) restart();
    if (failure === undefined) request.resolve(output);
    else request.reject(new Error(failure));
    next();
  }

  function cancel(lane) {
    waiting = waiting.filter((request) => {
      if (request.lane === lane) request.resolve(null);
      return request.lane !== lane;
    });
    if (running !== null && running.lane === lane) {
      running.resolve(null);
      running = null;
      restart();
    }
    if (running === null && waiting.length === 0) watcher(null);
  }

  start();
  return {
    // Asks the Worker for `task` with `input` (copied to it) in `lane`,
    // cancelling the lane's older request: a promise of the task's output,
    // or of null when a newer request of the lane cancels this one.
    request(lane, task, input) {
      cancel(lane);
      const promise = new Promise((resolve, reject) => waiting.push({id: ++count, lane, task, input, resolve, reject}));
      next();
      return promise;
    },
    // Cancels the lane's request, waiting or running; the next one waiting goes on.
    cancel(lane) {
      cancel(lane);
      next();
    },
    // Calls watch(lane) whenever the request running changes: with its
    // lane, or with null when none is left.
    watch(watch) {
      watcher = watch;
    },
  };
}
