window.__moduleLoaded = true;
