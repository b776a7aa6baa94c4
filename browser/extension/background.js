// Morvex in the browser: downloads, the context-menu entries and the banner filters go to the
// Morvex download manager through its native-messaging host "morvex.capture".
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "morvex.capture";
const HANDED_OVER = /^(https?|ftp):/i;
const FILTER_ALARM = "morvex-filters";

// --- the port to the host: one for all requests, answers matched by id
let port = null;
let nextId = 1;
const waiting = new Map();

// The last lines logged, for a look from the worker's console (and for the tests).
const recent = [];
globalThis.morvexLog = recent;

function log(...args) {
  console.log("morvex:", ...args);
  recent.push(args.map(String).join(" "));
  if (recent.length > 100) recent.shift();
}

function showError(reason) {
  log("error:", reason);
  api.action.setBadgeText({ text: "!" });
  api.action.setBadgeBackgroundColor({ color: "#c00" });
  api.action.setTitle({ title: "Morvex: " + reason });
}

function clearError() {
  api.action.setBadgeText({ text: "" });
  api.action.setTitle({ title: "Morvex" });
}

function connect() {
  if (port) return port;
  try {
    port = api.runtime.connectNative(HOST);
  } catch (e) {
    port = null;
    return null;
  }
  port.onMessage.addListener((message) => {
    const resolve = waiting.get(message.id);
    if (resolve) {
      waiting.delete(message.id);
      resolve(message);
    } else if (message.error) {
      showError(message.error);
    }
  });
  port.onDisconnect.addListener(() => {
    const reason = api.runtime.lastError?.message ?? "the Morvex helper ended";
    port = null;
    for (const resolve of waiting.values()) resolve({ reply: 0, error: reason });
    waiting.clear();
  });
  return port;
}

// Morvex's answer, or reply 0 with an error when the host is missing, ends or fails. No time
// limit while the host runs: Morvex may be asking its user first.
function ask(message) {
  return new Promise((resolve) => {
    const to = connect();
    if (!to) {
      resolve({ reply: 0, error: "the Morvex helper is not installed" });
      return;
    }
    const id = nextId++;
    waiting.set(id, resolve);
    try {
      to.postMessage({ id, ...message });
    } catch (e) {
      waiting.delete(id);
      resolve({ reply: 0, error: String(e) });
    }
  });
}

// A text for Morvex; the answer 0 (not taken), 1 (taken) or 2 (blocked).
async function handOver(text) {
  const answer = await ask({ text });
  if (answer.error) showError(answer.error);
  else clearError();
  refreshFilters();
  return answer.reply === 1 || answer.reply === 2 ? answer.reply : 0;
}

// --- downloads: held while Morvex decides; what it takes the browser drops
api.downloads.onCreated.addListener(async (item) => {
  const url = item.finalUrl || item.url;
  if (!HANDED_OVER.test(url)) return;
  try {
    await api.downloads.pause(item.id);
  } catch (e) {
    log("cannot hold", url, String(e));
    return;
  }
  const reply = await handOver(url);
  log("download", url, "reply", reply);
  try {
    if (reply === 0) {
      await api.downloads.resume(item.id);
    } else {
      await api.downloads.cancel(item.id);
      await api.downloads.erase({ id: item.id });
    }
  } catch (e) {
    log("download", url, String(e));
  }
});

// --- context menus
// Comma text: each entry in double quotes, a quote inside doubled.
function quoted(text) {
  return '"' + String(text).replaceAll('"', '""') + '"';
}

// The menus by their message keys: Morvex's titles, in its language, once it has sent them;
// the extension's own locale until then.
const MENUS = [
  { id: "downby", key: "PopupDownBy", contexts: ["link", "image"] },
  { id: "all", key: "PopupAll", contexts: ["page", "frame", "selection", "link", "image"] },
  { id: "banner", key: "PopupBanner", contexts: ["image"] },
];
let titles = {};

function title(key) {
  return titles[key] || api.i18n.getMessage(key);
}

function createMenus() {
  api.contextMenus.removeAll(() => {
    for (const menu of MENUS) {
      api.contextMenus.create({ id: menu.id, title: title(menu.key), contexts: menu.contexts });
    }
  });
}

// Morvex's titles; the menus change when its language did.
async function refreshTitles() {
  const answer = await ask({ titles: true });
  if (answer.error || typeof answer.titles !== "object" || answer.titles === null) return;
  const changed = MENUS.some((menu) => (answer.titles[menu.key] || "") !== (titles[menu.key] || ""));
  titles = answer.titles;
  if (!changed) return;
  for (const menu of MENUS) {
    api.contextMenus.update(menu.id, { title: title(menu.key) }).catch(() => createMenus());
  }
  log("menu titles:", MENUS.map((menu) => title(menu.key)).join(" | "));
}
// For the tests, which read the menus' titles through it.
globalThis.morvexMenuTitle = title;

// The page's address and its links in document order.
function pageLinks() {
  return [location.href, ...Array.from(document.links, (link) => link.href)];
}

async function onMenu(info, tab) {
  if (info.menuItemId === "downby") {
    const url = info.linkUrl || info.srcUrl || "";
    return handOver("#" + quoted(info.frameUrl || info.pageUrl || "") + "," + quoted(url));
  }
  if (info.menuItemId === "banner") return handOver("!" + (info.srcUrl || ""));
  if (info.menuItemId === "all") {
    const [result] = await api.scripting.executeScript({
      target: { tabId: tab.id, frameIds: [info.frameId ?? 0] },
      func: pageLinks,
    });
    return handOver("$" + result.result.map(quoted).join(","));
  }
  return 0;
}
api.contextMenus.onClicked.addListener((info, tab) => {
  onMenu(info, tab).catch((e) => showError(String(e)));
});
// For the tests, which reach the worker but not its menus.
globalThis.morvexMenu = onMenu;

// --- the banner filters, blocked by the browser itself
const REGEX_SPECIAL = /[.+?^${}()|[\]\\]/g;

// Morvex's pattern ("*" for any text, the whole URL) as a rule condition.
function condition(pattern) {
  const types = { resourceTypes: ["image", "sub_frame"], isUrlFilterCaseSensitive: true };
  if (/[|^]/.test(pattern)) {
    const body = pattern.split("*").map((part) => part.replace(REGEX_SPECIAL, "\\$&")).join(".*");
    return { regexFilter: "^" + body + "$", ...types };
  }
  return { urlFilter: "|" + pattern + "|", ...types };
}

async function refreshFilters() {
  const answer = await ask({ filters: true });
  if (answer.error || !Array.isArray(answer.filters)) {
    log("filters not refreshed:", answer.error);
    return;
  }
  const limit = api.declarativeNetRequest.MAX_NUMBER_OF_DYNAMIC_RULES ?? 5000;
  const rules = answer.filters.slice(0, limit).map((pattern, i) => ({
    id: i + 1,
    priority: 1,
    action: { type: "block" },
    condition: condition(pattern),
  }));
  const old = (await api.declarativeNetRequest.getDynamicRules()).map((rule) => rule.id);
  try {
    await api.declarativeNetRequest.updateDynamicRules({ removeRuleIds: old, addRules: rules });
  } catch (e) {
    // One pattern the browser refuses must not cost the others: add them one at a time.
    log("filters:", String(e));
    await api.declarativeNetRequest.updateDynamicRules({ removeRuleIds: old });
    for (const rule of rules) {
      await api.declarativeNetRequest
        .updateDynamicRules({ addRules: [rule] })
        .catch((error) => log("filter refused:", answer.filters[rule.id - 1], String(error)));
    }
  }
  log("filters:", rules.length);
}

api.alarms.onAlarm.addListener((alarm) => {
  if (alarm.name !== FILTER_ALARM) return;
  refreshFilters();
  refreshTitles();
});
api.runtime.onInstalled.addListener(createMenus);
api.alarms.create(FILTER_ALARM, { periodInMinutes: 0.5 });
refreshFilters();
refreshTitles();
