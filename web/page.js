// The page around the demo: loads the program and its data with a progress bar under a poster
// (a frame of the demo), starts it on a click (a browser plays sound only after one), full screen
// on the button and on F, and shows the error dialog's text when the program fails. The program's
// trace is its standard output (platform/core/debugout_web.cpp), which goes to the console's log;
// standard error, the runtime's failures and the dialog's text are the console's errors.
//
// Options in the address, for tests:
//   ?time=T          draw scene time T once, at once, as the capture tool does; when it is drawn
//                    the page holds it in window.qevFrame (a PNG data URL) and the title becomes
//                    "qev frame ready"
//   ?without=FILE    start without that data file (as a missing file would be)
'use strict';

// In a scope of its own: emscripten's script defines globals of its own (run, among others).
(() => {
const query = new URLSearchParams(location.search);
const canvas = document.getElementById('canvas');
const startOverlay = document.getElementById('start');
const play = document.getElementById('play');
const bar = document.querySelector('#bar div');

function programArguments() {
  const args = [];
  if (query.has('time'))
    args.push('--time', query.get('time'));
  return args;
}

function start() {
  startOverlay.classList.add('hidden');
  document.getElementById('poster').remove();
  canvas.focus();
  for (const name of query.getAll('without'))
    Module.FS.unlink('/' + name);
  window.qevStarted = performance.now();
  Module.callMain(programArguments());
}

// Called by the program (web/main.cpp) once the frame asked for with ?time= is on the canvas,
// before the browser has taken it.
window.qevFrameReady = () => {
  window.qevFrame = canvas.toDataURL('image/png');
  document.title = 'qev frame ready';
};

// The error dialog (platform/dialog/dialog_web.cpp): its title and lines.
window.qevShowDialog = (title, text) => {
  const failure = document.getElementById('failure');
  failure.querySelector('h1').textContent = title;
  failure.querySelector('#dialog > div').textContent = text;
  failure.classList.remove('hidden');
  console.error(title + '\n' + text);
};

function toggleFullscreen() {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    document.documentElement.requestFullscreen();
}
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
// The player takes a double-click on the picture for full screen too, as a window over the
// whole screen; the page makes that its own full screen.
canvas.addEventListener('dblclick', toggleFullscreen);
// Before the program's own key handling, which keeps the keys it sees from the page. Full screen
// is the page's: F, and the player's own keys for it (F11, Alt+Enter), which would otherwise
// resize the canvas as a window.
window.addEventListener('keydown', (e) => {
  if (e.key === 'f' || e.key === 'F' || e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
    toggleFullscreen();
    e.preventDefault();
    e.stopImmediatePropagation();
  }
}, true);

window.Module = {
  canvas: canvas,
  noInitialRun: true,
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  // The data's download, as emscripten's loader reports it: "Downloading data... (got/total)".
  setStatus: (status) => {
    const got = /\((\d+)\/(\d+)\)/.exec(status);
    if (got)
      bar.style.width = (100 * got[1] / got[2]) + '%';
  },
  onRuntimeInitialized: () => {
    bar.style.width = '100%';
    window.qevLoaded = performance.now();
    if (query.has('time')) {
      start();
      return;
    }
    play.textContent = 'click to play';
    play.disabled = false;
    play.addEventListener('click', start, {once: true});
  },
  // The demo ends with Escape (status 1, as every ending has): the page then offers it again,
  // unless a failure's dialog or a drawn frame is what it shows.
  onExit: (status) => {
    window.qevExitStatus = status;
    console.log('qev ended with status ' + status);
    if (query.has('time') || !document.getElementById('failure').classList.contains('hidden'))
      return;
    bar.parentElement.classList.add('hidden');
    play.textContent = 'play again';
    play.addEventListener('click', () => location.reload(), {once: true});
    startOverlay.classList.remove('hidden');
  },
};
})();
