// Playback of the shown slide's recording for the panel: one player element at a time, its
// position and length, pause and resume, seeking, and letting go of it when the slide changes or
// the panel goes away.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAppStore } from "../store/appStore";
import type { AudioCommands, SlideRef } from "./audioCommands";
import { base64ToBytes, mimeTypeForExt } from "./audioUtils";

export type PlayState = "idle" | "playing" | "paused";

const store = useAppStore.getState;
const logFailure = (failure: unknown) => console.error("Failed to load/play audio:", failure);

/** A player element made inside the click: a web view lets an element play sound once it was
 * played from a click, and the recording itself only arrives after the click is over. */
function playerFromClick() {
  const audio = new Audio();
  void audio.play().catch(() => undefined);
  return audio;
}

export function usePlayback(commands: AudioCommands, slide: SlideRef) {
  const [playState, setPlayStateValue] = useState<PlayState>("idle");
  const [position, setPosition] = useState(0);
  const [duration, setDurationValue] = useState(0);
  // Handlers run after awaits and from the player's events; they read the current values here.
  const shown = useRef(slide);
  shown.current = slide;
  const mounted = useRef(true);
  const playStateRef = useRef<PlayState>("idle");
  const durationRef = useRef(0);
  const player = useRef<HTMLAudioElement | null>(null);
  const objectUrl = useRef<string | null>(null);

  const setPlayState = (state: PlayState) => {
    playStateRef.current = state;
    setPlayStateValue(state);
    store().setAudioPlaying(state === "playing");
  };
  const setDuration = (seconds: number) => {
    durationRef.current = seconds;
    setDurationValue(seconds);
  };

  const releaseObjectUrl = useCallback(() => {
    if (objectUrl.current) URL.revokeObjectURL(objectUrl.current);
    objectUrl.current = null;
  }, []);

  const detachPlayer = useCallback(() => {
    const audio = player.current;
    player.current = null;
    if (!audio) return;
    audio.onloadedmetadata = audio.ondurationchange = audio.ontimeupdate = audio.onended = null;
    audio.pause();
    audio.removeAttribute("src");
  }, []);

  const stop = useCallback(() => {
    const audio = player.current;
    if (audio) {
      audio.pause();
      audio.currentTime = 0;
    }
    setPlayState("idle");
    setPosition(0);
  }, []);

  /** Ends playback and lets go of the player (a slide change, a delete). */
  const reset = useCallback(() => {
    if (playStateRef.current !== "idle") stop();
    detachPlayer();
    setDuration(0);
    releaseObjectUrl();
  }, [stop, detachPlayer, releaseObjectUrl]);

  const playRecording = async (audio: HTMLAudioElement) => {
    const target = shown.current;
    try {
      const loaded = await commands.load(target);
      if (!loaded.data) return;
      const { filePath, slideIndex } = shown.current;
      if (!mounted.current || slideIndex !== target.slideIndex || filePath !== target.filePath) return;
      const blob = new Blob([base64ToBytes(loaded.data)], { type: mimeTypeForExt(loaded.ext) });
      releaseObjectUrl();
      detachPlayer();
      const url = URL.createObjectURL(blob);
      objectUrl.current = url;
      audio.src = url;
      player.current = audio;
      const takeDuration = () => {
        if (Number.isFinite(audio.duration)) setDuration(audio.duration);
      };
      audio.onloadedmetadata = takeDuration;
      audio.ondurationchange = takeDuration;
      audio.ontimeupdate = () => {
        setPosition(audio.currentTime);
        if (Number.isFinite(audio.duration) && audio.duration > 0) setDuration(audio.duration);
      };
      audio.onended = () => {
        setPlayState("idle");
        setPosition(0);
      };
      await audio.play();
      if (player.current === audio) setPlayState("playing");
    } catch (failure) {
      logFailure(failure);
    }
  };

  /** The play button: starts, pauses or resumes. */
  const toggle = () => {
    const audio = player.current;
    if (!audio || playStateRef.current === "idle") {
      void playRecording(playerFromClick());
    } else if (playStateRef.current === "playing") {
      audio.pause();
      setPlayState("paused");
    } else {
      void audio.play().catch(logFailure);
      setPlayState("playing");
    }
  };

  /** A click on the seek bar at `fraction` of its width; starts playback while there is no length yet. */
  const seek = (fraction: number) => {
    const audio = player.current;
    if (!audio || !durationRef.current) {
      void playRecording(playerFromClick());
      return;
    }
    audio.currentTime = durationRef.current * Math.max(0, Math.min(1, fraction));
    setPosition(audio.currentTime);
  };

  const shownSlide = useRef(slide.slideIndex);
  useEffect(() => {
    if (shownSlide.current === slide.slideIndex) return;
    shownSlide.current = slide.slideIndex;
    reset();
  }, [slide.slideIndex, reset]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      detachPlayer();
      releaseObjectUrl();
      store().setAudioPlaying(false);
    };
  }, [detachPlayer, releaseObjectUrl]);

  return { playState, position, duration, toggle, seek, stop, reset };
}
