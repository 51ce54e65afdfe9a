(function () {
  "use strict";

  // Injected at the end of the deck's body by the local server. Two modes:
  // - preview (?preview=true): the presenter view's stage frame. The deck is frozen on the slide
  //   the stage asks for, its chrome and key navigation are suppressed, image slots get an upload
  //   affordance, and no WebSocket is opened.
  // - audience (anything else): connects to /ws and follows every session message, drawing the
  //   presenter's cursor, annotations, laser trail, spotlight and zoom over the deck.
  // Drawing positions are fractions (0..1) of the viewport's width and height; stroke widths and
  // radii are fractions of its width.
  // This text is inlined in a script element: it must never contain a closing script tag.

  var params = new URLSearchParams(window.location.search);
  var isPreview = params.get("preview") === "true";
  var initialSlide = parseInt(params.get("slide") || "0", 10);

  var origin = window.location.protocol + "//" + window.location.host;

  var NAV_KEYS = ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home",
    "End", " "];
  var CHROME_CSS = ".particles, .branding, .slide-nav, .progress, .counter, .nav-hint, " +
    ".progress-bar, .nav-dots, .keyboard-hint, .slide-counter, .nav-hints " +
    "{ display: none !important; }";
  var UPLOAD_ACCEPT = "image/png,image/jpeg,image/gif,image/webp,image/svg+xml";
  var PLACEHOLDER_IDLE_BORDER = "rgba(255,255,255,0.2)";
  var PLACEHOLDER_HOVER_BORDER = "rgba(159,255,36,0.6)";

  var DEFAULT_COLOR = "#ff0000";
  var DEFAULT_PEN_WIDTH = 0.003;
  var DEFAULT_ERASER_WIDTH = 0.03;
  var DEFAULT_SPOTLIGHT_RADIUS = 0.12;
  var DEFAULT_ZOOM_SCALE = 2.5;
  var LASER_COLOR = "rgba(255,50,50,1)";
  var LASER_WIDTH = 0.003;
  var LASER_FADE_DELAY = 2000;
  var LASER_FADE_DURATION = 1500;

  var MAX_RECONNECT_DELAY = 30000;
  var ws = null;
  var reconnectTimer = null;
  var reconnectDelay = 1000;

  var currentStroke = null;
  var hlPointsBuf = [];
  var hlSnapshotBuf = null;
  var laserFadeTimer = null;

  function whenParsed(fn) {
    if (document.readyState === "loading") {
      document.addEventListener("DOMContentLoaded", fn);
    } else {
      fn();
    }
  }

  // ---- Slides -------------------------------------------------------------------------------

  function getSlides() {
    var slides = document.querySelectorAll(".slide");
    if (slides.length === 0) slides = document.querySelectorAll("section");
    return Array.prototype.slice.call(slides);
  }

  function navigateToSlide(index) {
    var slides = getSlides();
    if (slides.length === 0) return;
    // A value that is not a number (an unreadable query) counts as the first slide.
    var i = Math.floor(Number(index));
    if (!(i >= 0)) i = 0;
    if (i > slides.length - 1) i = slides.length - 1;

    if (typeof window.goTo === "function") {
      window.goTo(i);
      return;
    }
    var usesActive = slides.some(function (s) { return s.classList.contains("active"); });
    if (usesActive) {
      slides.forEach(function (s, n) { s.classList.toggle("active", n === i); });
      return;
    }
    slides[i].scrollIntoView({ behavior: "instant", block: "start" });
  }

  window.addEventListener("message", function (event) {
    try {
      var data = event.data;
      if (data && typeof data === "object" && data.type === "navigate" &&
          typeof data.slide === "number") {
        navigateToSlide(data.slide);
      }
    } catch (err) {
      console.warn("[bridge] message error:", err);
    }
  });

  // ---- Image slots --------------------------------------------------------------------------

  function placeholderOf(slot) {
    return slot.querySelector(".image-placeholder");
  }

  function slotElements() {
    return Array.prototype.slice.call(document.querySelectorAll("[data-image-slot]"));
  }

  function slideOfSlot(slot) {
    var holder = slot.closest("[data-slide]");
    return holder ? parseInt(holder.getAttribute("data-slide"), 10) : -1;
  }

  function manifestPath(manifest, id) {
    if (!manifest || typeof manifest !== "object") return "";
    if (!Object.prototype.hasOwnProperty.call(manifest, id)) return "";
    var path = manifest[id];
    return typeof path === "string" ? path : "";
  }

  function fillImageSlot(slot, src) {
    var placeholder = placeholderOf(slot);
    if (placeholder) placeholder.style.display = "none";
    var old = slot.querySelector("img.slot-image");
    if (old) old.remove();
    var img = document.createElement("img");
    img.className = "slot-image";
    img.src = src + "?t=" + Date.now();
    img.alt = slot.getAttribute("data-image-slot") || "Slide image";
    img.setAttribute("style",
      "max-width:100%;max-height:100%;object-fit:contain;border-radius:8px;");
    slot.appendChild(img);
  }

  function appendInlineStyle(el, text) {
    var current = el.getAttribute("style") || "";
    if (current.trim() !== "" && !/;\s*$/.test(current)) current += ";";
    el.setAttribute("style", current + text);
  }

  function attachUploadUI(slot, id) {
    var placeholder = placeholderOf(slot);
    if (!placeholder) return;
    appendInlineStyle(placeholder,
      "cursor:pointer;border:2px dashed " + PLACEHOLDER_IDLE_BORDER + ";border-radius:12px;" +
      "display:flex;flex-direction:column;align-items:center;justify-content:center;" +
      "transition:border-color 0.2s;");

    var input = document.createElement("input");
    input.type = "file";
    input.accept = UPLOAD_ACCEPT;
    input.style.display = "none";
    slot.appendChild(input);

    placeholder.addEventListener("click", function (event) {
      event.stopPropagation();
      input.click();
    });
    input.addEventListener("change", function () {
      var file = input.files && input.files[0];
      if (file) uploadImage(slot, id, file);
      input.value = "";
    });
    placeholder.addEventListener("dragover", function (event) {
      event.preventDefault();
      event.stopPropagation();
      placeholder.style.borderColor = PLACEHOLDER_HOVER_BORDER;
    });
    placeholder.addEventListener("dragleave", function (event) {
      event.preventDefault();
      placeholder.style.borderColor = PLACEHOLDER_IDLE_BORDER;
    });
    placeholder.addEventListener("drop", function (event) {
      event.preventDefault();
      event.stopPropagation();
      placeholder.style.borderColor = PLACEHOLDER_IDLE_BORDER;
      var files = event.dataTransfer && event.dataTransfer.files;
      if (files && files.length > 0) uploadImage(slot, id, files[0]);
    });
  }

  function uploadImage(slot, id, file) {
    var placeholder = placeholderOf(slot);
    var former = null;
    if (placeholder) {
      former = placeholder.innerHTML;
      placeholder.innerHTML = '<span style="color:rgba(255,255,255,0.5)">Uploading...</span>';
    }
    function restore() {
      if (placeholder && former !== null) placeholder.innerHTML = former;
    }

    var form = new FormData();
    form.append("slot", id);
    form.append("file", file);
    fetch(origin + "/upload-image", { method: "POST", body: form }).then(function (response) {
      if (response.status === 200) {
        return response.json().then(function (answer) {
          if (!answer || typeof answer.path !== "string" || answer.path === "") {
            throw new Error("no image path in the answer");
          }
          fillImageSlot(slot, answer.path);
        }).catch(function (err) {
          console.warn("[bridge] upload response error:", err);
          restore();
        });
      }
      return response.text().catch(function () { return ""; }).then(function (text) {
        console.warn("[bridge] upload failed:", response.status, text);
        restore();
      });
    }, function () {
      console.warn("[bridge] upload network error");
      restore();
    });
  }

  function loadImageManifest() {
    fetch(origin + "/image-manifest").then(function (response) {
      if (response.status !== 200) return;
      return response.json().then(function (manifest) {
        var entries = [];
        slotElements().forEach(function (slot) {
          var id = slot.getAttribute("data-image-slot");
          var path = manifestPath(manifest, id);
          if (path !== "") {
            fillImageSlot(slot, path);
          } else if (isPreview) {
            attachUploadUI(slot, id);
          } else {
            var placeholder = placeholderOf(slot);
            if (placeholder) {
              placeholder.innerHTML = "";
              placeholder.style.minHeight = "0";
            }
          }
          entries.push({ id: id, slide: slideOfSlot(slot), hasImage: path !== "" });
        });
        if (isPreview) {
          window.parent.postMessage({ type: "image-slots", slots: entries }, "*");
        }
      });
    }).catch(function (err) {
      console.warn("[bridge] image manifest error:", err);
    });
  }

  whenParsed(loadImageManifest);

  // ---- Preview mode -------------------------------------------------------------------------

  if (isPreview) {
    var style = document.createElement("style");
    style.textContent = CHROME_CSS;
    (document.head || document.documentElement).appendChild(style);

    document.addEventListener("keydown", function (event) {
      if (NAV_KEYS.indexOf(event.key) !== -1) {
        event.stopImmediatePropagation();
        event.preventDefault();
      }
    }, true);
    document.addEventListener("wheel", function (event) {
      event.preventDefault();
    }, { capture: true, passive: false });

    var initPreview = function () { navigateToSlide(initialSlide); };
    if (document.readyState === "loading") {
      document.addEventListener("DOMContentLoaded", initPreview);
    } else {
      setTimeout(initPreview, 50);
    }
    return;
  }

  // ---- Audience rendering -------------------------------------------------------------------

  function dpr() {
    return window.devicePixelRatio || 1;
  }

  function setStyles(el, styles) {
    Object.keys(styles).forEach(function (name) {
      el.style.setProperty(name, styles[name], "important");
    });
  }

  var OVERLAY_BASE = {
    "position": "fixed",
    "top": "0",
    "left": "0",
    "width": "100vw",
    "height": "100vh",
    "pointer-events": "none",
  };

  function createOverlay(tag, id, styles) {
    var el = document.createElement(tag);
    el.id = id;
    setStyles(el, styles);
    document.documentElement.appendChild(el);
    return el;
  }

  function laserPointer() {
    return document.getElementById("laser-pointer") || createOverlay("div", "laser-pointer", {
      "position": "fixed",
      "width": "20px",
      "height": "20px",
      "left": "0px",
      "top": "0px",
      "transform": "translate(-50%, -50%)",
      "z-index": "2147483647",
      "border-radius": "50%",
      "background": "red",
      "box-shadow": "0 0 16px 8px rgba(255,0,0,0.5)",
      "margin": "0",
      "padding": "0",
      "display": "block",
      "opacity": "0",
      "pointer-events": "none",
    });
  }

  function sizeAnnotationCanvas(canvas) {
    var ratio = dpr();
    canvas.width = Math.round(window.innerWidth * ratio);
    canvas.height = Math.round(window.innerHeight * ratio);
    canvas.getContext("2d").setTransform(ratio, 0, 0, ratio, 0, 0);
  }

  function existingAnnotationCanvas() {
    return document.getElementById("annotation-canvas");
  }

  function annotationCanvas() {
    var canvas = existingAnnotationCanvas();
    if (canvas) return canvas;
    canvas = createOverlay("canvas", "annotation-canvas",
      Object.assign({ "z-index": "2147483646" }, OVERLAY_BASE));
    sizeAnnotationCanvas(canvas);
    return canvas;
  }

  function clearCanvas(canvas) {
    var ctx = canvas.getContext("2d");
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.restore();
  }

  function laserCanvas(create) {
    var canvas = document.getElementById("laser-draw-canvas");
    if (canvas || !create) return canvas;
    canvas = createOverlay("canvas", "laser-draw-canvas",
      Object.assign({ "z-index": "2147483645" }, OVERLAY_BASE));
    canvas.width = window.innerWidth;
    canvas.height = window.innerHeight;
    return canvas;
  }

  function spotlightOverlay(create) {
    var el = document.getElementById("spotlight-overlay");
    if (el || !create) return el;
    return createOverlay("div", "spotlight-overlay",
      Object.assign({ "z-index": "2147483645", "transition": "opacity 0.2s" }, OVERLAY_BASE));
  }

  function percent(fraction) {
    return fraction * 100 + "%";
  }

  function updateCursor(msg) {
    var dot = laserPointer();
    if (msg.visible) {
      setStyles(dot, { "left": percent(msg.x), "top": percent(msg.y), "opacity": "1" });
    } else {
      setStyles(dot, { "opacity": "0" });
    }
  }

  // The dot comes back with the presenter's next pointer move.
  function hideLaserPointer() {
    var dot = document.getElementById("laser-pointer");
    if (dot) setStyles(dot, { "opacity": "0" });
  }

  function roundStroke(ctx, color, width) {
    ctx.strokeStyle = color;
    ctx.lineWidth = width;
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
  }

  function endStroke(ctx) {
    ctx.globalAlpha = 1;
    currentStroke = null;
    hlPointsBuf = [];
    hlSnapshotBuf = null;
  }

  function startStroke(canvas, ctx, msg, w, h) {
    var opacity = msg.opacity === undefined || msg.opacity === null ? 1 : msg.opacity;
    currentStroke = {
      color: msg.color || DEFAULT_COLOR,
      width: (msg.width || DEFAULT_PEN_WIDTH) * w,
      opacity: opacity,
      highlighter: msg.opacity !== undefined && msg.opacity !== null && msg.opacity < 1,
    };
    if (currentStroke.highlighter) {
      // Redrawn whole over this snapshot on every move, so it never darkens where it crosses
      // itself.
      hlSnapshotBuf = ctx.getImageData(0, 0, canvas.width, canvas.height);
      hlPointsBuf = [{ x: msg.x, y: msg.y }];
      return;
    }
    ctx.beginPath();
    roundStroke(ctx, currentStroke.color, currentStroke.width);
    ctx.globalAlpha = 1;
    ctx.moveTo(msg.x * w, msg.y * h);
  }

  function continueStroke(ctx, msg, w, h) {
    if (!currentStroke) return;
    if (currentStroke.highlighter) {
      hlPointsBuf.push({ x: msg.x, y: msg.y });
      if (hlSnapshotBuf) ctx.putImageData(hlSnapshotBuf, 0, 0);
      ctx.beginPath();
      hlPointsBuf.forEach(function (p, n) {
        if (n === 0) ctx.moveTo(p.x * w, p.y * h);
        else ctx.lineTo(p.x * w, p.y * h);
      });
      roundStroke(ctx, currentStroke.color, currentStroke.width);
      ctx.globalAlpha = currentStroke.opacity;
      ctx.stroke();
      return;
    }
    // Set again in case a resize reset the context since the stroke began.
    roundStroke(ctx, currentStroke.color, currentStroke.width);
    ctx.globalAlpha = 1;
    ctx.lineTo(msg.x * w, msg.y * h);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(msg.x * w, msg.y * h);
  }

  function erase(ctx, msg, w, h) {
    var radius = ((msg.width || DEFAULT_ERASER_WIDTH) * w) / 2;
    ctx.save();
    ctx.globalCompositeOperation = "destination-out";
    ctx.globalAlpha = 1;
    ctx.fillStyle = "#000";
    ctx.beginPath();
    ctx.arc(msg.x * w, msg.y * h, radius, 0, Math.PI * 2);
    ctx.fill();
    ctx.restore();
  }

  function cancelLaserFade() {
    if (laserFadeTimer !== null) {
      clearTimeout(laserFadeTimer);
      laserFadeTimer = null;
    }
  }

  function laserStart(msg) {
    var canvas = laserCanvas(true);
    // Cancels a pending fade, and also the end of a fade already under way: the old trail comes
    // back at full strength and the new one continues on the same canvas.
    cancelLaserFade();
    setStyles(canvas, { "opacity": "1", "transition": "none" });
    var ctx = canvas.getContext("2d");
    ctx.beginPath();
    roundStroke(ctx, LASER_COLOR, LASER_WIDTH * window.innerWidth);
    ctx.globalAlpha = 1;
    ctx.moveTo(msg.x * window.innerWidth, msg.y * window.innerHeight);
  }

  function laserMove(msg) {
    var canvas = laserCanvas(false);
    if (!canvas) return;
    var ctx = canvas.getContext("2d");
    var x = msg.x * window.innerWidth;
    var y = msg.y * window.innerHeight;
    ctx.lineTo(x, y);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(x, y);
  }

  function laserEnd() {
    var canvas = laserCanvas(false);
    if (!canvas) return;
    cancelLaserFade();
    laserFadeTimer = setTimeout(function () {
      setStyles(canvas, { "transition": "opacity 1.5s ease-out", "opacity": "0" });
      laserFadeTimer = setTimeout(function () {
        laserFadeTimer = null;
        clearCanvas(canvas);
        setStyles(canvas, { "transition": "none", "opacity": "1" });
      }, LASER_FADE_DURATION);
    }, LASER_FADE_DELAY);
  }

  function handleDraw(msg) {
    var canvas = annotationCanvas();
    var ctx = canvas.getContext("2d");
    var w = window.innerWidth;
    var h = window.innerHeight;
    switch (msg.action) {
      case "start": startStroke(canvas, ctx, msg, w, h); break;
      case "move": continueStroke(ctx, msg, w, h); break;
      case "end": endStroke(ctx); break;
      case "laserStart": laserStart(msg); break;
      case "laserMove": laserMove(msg); break;
      case "laserEnd": laserEnd(); break;
      case "erase": erase(ctx, msg, w, h); break;
      case "clear": clearCanvas(canvas); break;
      default: break;
    }
  }

  function handleSpotlight(msg) {
    if (!msg.visible) {
      var existing = spotlightOverlay(false);
      if (existing) setStyles(existing, { "opacity": "0" });
      return;
    }
    var overlay = spotlightOverlay(true);
    var radius = (msg.radius || DEFAULT_SPOTLIGHT_RADIUS) * window.innerWidth + "px";
    setStyles(overlay, {
      "background": "radial-gradient(circle " + radius + " at " + percent(msg.x) + " " +
        percent(msg.y) + ", transparent 100%, rgba(0,0,0,0.75) 100%)",
      "opacity": "1",
    });
  }

  function zoomTarget() {
    return document.querySelector(".slide.active") || document.querySelector(".deck") ||
      document.body;
  }

  function handleZoom(msg) {
    var target = zoomTarget();
    if (!target) return;
    if (!msg.visible) {
      target.style.removeProperty("transform");
      target.style.removeProperty("transform-origin");
      target.style.removeProperty("transition");
      return;
    }
    setStyles(target, {
      "transform-origin": percent(msg.x) + " " + percent(msg.y),
      "transform": "scale(" + (msg.scale || DEFAULT_ZOOM_SCALE) + ")",
      "transition": "transform 0.3s ease, transform-origin 0.3s ease",
    });
  }

  function showImageUpdate(msg) {
    if (typeof msg.slot !== "string" || msg.slot === "") return;
    if (typeof msg.path !== "string" || msg.path === "") return;
    var slot = slotElements().find(function (el) {
      return el.getAttribute("data-image-slot") === msg.slot;
    });
    if (slot) fillImageSlot(slot, msg.path);
  }

  function handleMessage(msg) {
    if (!msg || typeof msg !== "object") return;
    switch (msg.type) {
      case "reload":
        window.location.reload();
        break;
      case "navigate":
        if (typeof msg.slide !== "number") break;
        // The zoom sits on the slide being left, so it comes off before the slide changes.
        handleZoom({ visible: false });
        navigateToSlide(msg.slide);
        var canvas = existingAnnotationCanvas();
        if (canvas) clearCanvas(canvas);
        handleSpotlight({ visible: false });
        hideLaserPointer();
        break;
      case "cursor": updateCursor(msg); break;
      case "draw": handleDraw(msg); break;
      case "spotlight": handleSpotlight(msg); break;
      case "zoom": handleZoom(msg); break;
      case "image_updated": showImageUpdate(msg); break;
      default: break;
    }
  }

  // ---- Session ------------------------------------------------------------------------------

  function send(message) {
    if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(message));
  }

  function sendViewport() {
    var width = window.screen.width * dpr();
    send({ type: "viewport", width: Math.round(width), height: Math.round((width * 9) / 16) });
  }

  function scheduleReconnect() {
    if (reconnectTimer !== null) clearTimeout(reconnectTimer);
    reconnectTimer = setTimeout(function () {
      reconnectTimer = null;
      connect();
    }, reconnectDelay + Math.random() * 500);
    reconnectDelay = Math.min(reconnectDelay * 2, MAX_RECONNECT_DELAY);
  }

  function connect() {
    var scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
    var socket;
    try {
      socket = new WebSocket(scheme + "//" + window.location.host + "/ws");
    } catch (err) {
      console.warn("[bridge] ws connect error:", err);
      scheduleReconnect();
      return;
    }
    ws = socket;
    socket.onopen = function () {
      reconnectDelay = 1000;
      send({ type: "slideCount", count: getSlides().length });
      sendViewport();
    };
    socket.onmessage = function (event) {
      try {
        handleMessage(JSON.parse(event.data));
      } catch (err) {
        console.warn("[bridge] ws message error:", err);
      }
    };
    socket.onclose = function () {
      if (ws === socket) ws = null;
      scheduleReconnect();
    };
    socket.onerror = function () {
      socket.close();
    };
  }

  window.addEventListener("resize", function () {
    // A new backing size empties the annotations.
    var canvas = existingAnnotationCanvas();
    if (canvas) sizeAnnotationCanvas(canvas);
    sendViewport();
  });

  whenParsed(connect);
})();
