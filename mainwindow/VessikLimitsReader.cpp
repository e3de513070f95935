// The reader of Vessik limits (see VessikLimitsReader.h).
//
// The worker waits for requests on a condition variable and reads one document at a time. Its
// Download pumps the worker's own message loop; to end one under way, the user-interface thread
// posts kParar to a hidden window of the worker, whose handler asks that loop to quit, which
// ends the Download's wait. Results go back through a queue and a hidden window of the
// user-interface thread (kLimitesLidos), which drains the queue.
#include "mainwindow/VessikLimitsReader.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/DeviceDocuments.h"
#include "core/DeviceModel.h"
#include "core/modHalcyrs.h"
#include "httpclient/BQsockInterface.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/controls/XmlDocument.h"
#include "platform/net/HostNameCache.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace lantrix {
namespace {

constexpr UINT kParar = WM_APP + 1;
constexpr UINT kLimitesLidos = WM_APP + 2;
// As the search dialog's downloads.
constexpr std::int32_t kTempoDeDownload = 3000;
// How long a read waits for a host name the cache has no answer for yet (real time): a name
// server that does not answer fails the read, which the next request tries again, and never
// holds the worker long enough to delay the window's closing.
constexpr std::chrono::milliseconds kEsperaPeloNome{500};

// The device's document address, with the host's IPv4 address in place of a name; empty when
// the name has no address (yet).
std::string enderecoDoDocumento(const std::string& host) {
    const platform::net::HostAddress resolvido = platform::net::cachedHostAddress(host, kEsperaPeloNome);
    if (!resolvido.address) return {};
    in_addr endereco{};
    endereco.s_addr = *resolvido.address;
    char texto[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &endereco, texto, sizeof texto) == nullptr) return {};
    return std::string("http://") + texto + "/values.xml";
}

struct Pedido {
    std::string mac;
    std::string host;  // an address or a host name
    std::int32_t porta = 0;
};

// What one request gave: the device's limits, an empty table when the read failed.
struct Resultado {
    std::string mac;
    OneBasedList<tMaxMinVessik> limites;
};

// The document of one request, read and checked on the worker.
Resultado lerDocumento(const Pedido& pedido) {
    Resultado resultado{pedido.mac, {}};
    try {
        const std::string url = enderecoDoDocumento(pedido.host);
        if (url.empty()) return resultado;
        const platform::Ref<platform::IDispatch> http = platform::CreateObject(nerith::progIdBQsock);
        // A download without a callback object ends as a failure; the synchronous Download calls
        // none of its events, so a sink that takes them and does nothing serves.
        const auto chamadas = platform::makeObject<platform::EventSink>(nerith::iidBQsockEvents);
        platform::setProperty(*http, nerith::dispid::Callback, platform::Variant(platform::unknownOf(chamadas)));
        const std::string texto =
            platform::callMethod(*http, nerith::dispid::Download,
                                 {platform::Variant(url), platform::Variant(pedido.porta),
                                  platform::Variant(kTempoDeDownload)})
                .toString();
        platform::XmlDocument documento;
        if (texto.empty() || !documento.loadXML(texto)) return resultado;
        AgenteDoDocumento agente;
        LerAgente(documento, agente);
        // Another device at that address now: its limits are not this one's.
        if (!MesmoMAC(agente.mac, pedido.mac) || !eModeloVessik(agente.modelo)) return resultado;
        LerLimitesDosSensores(documento, [&](const LimiteDeSensor& limite) {
            AdicionarMaxMinVessik(resultado.limites, pedido.mac, limite.id, limite.maximo, limite.minimo);
        });
    } catch (...) {
        // A document that stops being readable part-way gives the entries before the fault, as
        // the search dialog's reading does.
    }
    return resultado;
}

}  // namespace

// What the two threads share, under the mutex.
struct LeitorDeLimitesVessik::Partilhado {
    std::mutex mutex;
    std::condition_variable pedidoChegou;
    std::deque<Pedido> pedidos;
    std::deque<Resultado> resultados;
    bool parar = false;
    HWND janelaDoTrabalhador = nullptr;  // set by the worker once it can be stopped by a message
    std::atomic<std::uint64_t> terminadas{0};
};

class LeitorDeLimitesVessik::Trabalhador {
public:
    explicit Trabalhador(std::shared_ptr<Partilhado> partilhado)
        : partilhado_(std::move(partilhado)),
          entrega_([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
              if (message != kLimitesLidos) return DefWindowProcW(hwnd, message, wParam, lParam);
              entregar();
              return 0;
          }),
          thread_([this] { correr(); }) {}

    ~Trabalhador() {
        {
            std::lock_guard lock(partilhado_->mutex);
            partilhado_->parar = true;
            if (partilhado_->janelaDoTrabalhador) PostMessageW(partilhado_->janelaDoTrabalhador, kParar, 0, 0);
        }
        partilhado_->pedidoChegou.notify_all();
        thread_.join();
    }

private:
    void correr() {
        // Ends the worker's Download under way: its wait returns at the loop's quit.
        platform::HiddenWindow paragem([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message != kParar) return DefWindowProcW(hwnd, message, wParam, lParam);
            PostQuitMessage(0);
            return 0;
        });
        std::unique_lock lock(partilhado_->mutex);
        partilhado_->janelaDoTrabalhador = paragem.hwnd();
        for (;;) {
            partilhado_->pedidoChegou.wait(lock, [&] { return partilhado_->parar || !partilhado_->pedidos.empty(); });
            if (partilhado_->parar) break;
            const Pedido pedido = std::move(partilhado_->pedidos.front());
            partilhado_->pedidos.pop_front();
            lock.unlock();
            Resultado resultado = lerDocumento(pedido);
            lock.lock();
            if (partilhado_->parar) break;
            partilhado_->resultados.push_back(std::move(resultado));
            PostMessageW(entrega_.hwnd(), kLimitesLidos, 0, 0);
        }
        partilhado_->janelaDoTrabalhador = nullptr;
    }

    // On the user-interface thread: the limits of devices still in the list go into the table.
    void entregar() {
        std::deque<Resultado> resultados;
        {
            std::lock_guard lock(partilhado_->mutex);
            resultados.swap(partilhado_->resultados);
        }
        for (const Resultado& resultado : resultados) {
            try {
                if (VerificarSeJaExisteNaLista(resultado.mac) != 0) {
                    for (const tMaxMinVessik& limite : resultado.limites)
                        AdicionarMaxMinVessik(limite.MAC, limite.ID, limite.Max, limite.Min);
                }
            } catch (...) {
            }
            partilhado_->terminadas.fetch_add(1);
        }
    }

    std::shared_ptr<Partilhado> partilhado_;
    platform::HiddenWindow entrega_;
    std::thread thread_;
};

LeitorDeLimitesVessik::LeitorDeLimitesVessik() : partilhado_(std::make_shared<Partilhado>()) {}

LeitorDeLimitesVessik::~LeitorDeLimitesVessik() = default;

void LeitorDeLimitesVessik::pedir(const std::string& mac, const std::string& ip, std::int32_t porta) {
    if (!trabalhador_) trabalhador_ = std::make_unique<Trabalhador>(partilhado_);
    {
        std::lock_guard lock(partilhado_->mutex);
        partilhado_->pedidos.push_back({NormalizarMAC(mac), TratarEndereco(ip, false), porta});
    }
    partilhado_->pedidoChegou.notify_one();
}

std::uint64_t LeitorDeLimitesVessik::leiturasTerminadas() const { return partilhado_->terminadas.load(); }

}  // namespace lantrix
